#include "integration/bls.h"

#include <blst.h>

namespace qn::bls {

QByteArray derPrefix() { return QByteArray::fromHex("308182301d060d2b0601040182dc7c0503010201060c2b0601040182dc7c05030201036100"); }

QByteArray keyFromDer(const QByteArray& der)
{
    const QByteArray prefix = derPrefix();
    if (der.size() != prefix.size() + 96 || !der.startsWith(prefix))
        return {};
    return der.mid(prefix.size());
}

bool verify(const QByteArray& publicKey, const QByteArray& signature, const QByteArray& message)
{
    if (publicKey.size() != 96 || signature.size() != 48)
        return false;
    blst_p2_affine key;
    blst_p1_affine sig;
    if (blst_p2_uncompress(&key, reinterpret_cast<const byte*>(publicKey.constData())) != BLST_SUCCESS)
        return false;
    if (blst_p1_uncompress(&sig, reinterpret_cast<const byte*>(signature.constData())) != BLST_SUCCESS)
        return false;
    if (!blst_p2_affine_in_g2(&key) || !blst_p1_affine_in_g1(&sig))
        return false;
    static const char dst[] = "BLS_SIG_BLS12381G1_XMD:SHA-256_SSWU_RO_NUL_";
    return blst_core_verify_pk_in_g2(&key, &sig, true, reinterpret_cast<const byte*>(message.constData()), static_cast<size_t>(message.size()),
                                     reinterpret_cast<const byte*>(dst), sizeof(dst) - 1, nullptr, 0)
        == BLST_SUCCESS;
}

} // namespace qn::bls
