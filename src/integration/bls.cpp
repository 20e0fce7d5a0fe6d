#include "integration/bls.h"

#include <blst.h>

#include <stdexcept>

namespace qn::bls {

QByteArray derPrefix() { return QByteArray::fromHex("308182301d060d2b0601040182dc7c0503010201060c2b0601040182dc7c05030201036100"); }

QByteArray keyFromDer(const QByteArray& der)
{
    const QByteArray prefix = derPrefix();
    if (der.size() != prefix.size() + 96 || !der.startsWith(prefix))
        return {};
    return der.mid(prefix.size());
}

namespace {

const char kDst[] = "BLS_SIG_BLS12381G1_XMD:SHA-256_SSWU_RO_NUL_";

blst_scalar scalarOf(const QByteArray& secretKey)
{
    if (secretKey.size() != 32)
        throw std::invalid_argument("a BLS secret key has 32 bytes");
    blst_scalar sk;
    blst_scalar_from_bendian(&sk, reinterpret_cast<const byte*>(secretKey.constData()));
    if (!blst_sk_check(&sk))
        throw std::invalid_argument("not a BLS secret key");
    return sk;
}

} // namespace

QByteArray secretKeyFromMaterial(const QByteArray& material)
{
    if (material.size() < 32)
        throw std::invalid_argument("BLS key generation needs at least 32 bytes of key material");
    blst_scalar sk;
    blst_keygen(&sk, reinterpret_cast<const byte*>(material.constData()), static_cast<size_t>(material.size()), nullptr, 0);
    QByteArray out(32, Qt::Uninitialized);
    blst_bendian_from_scalar(reinterpret_cast<byte*>(out.data()), &sk);
    return out;
}

QByteArray publicKeyOf(const QByteArray& secretKey)
{
    const blst_scalar sk = scalarOf(secretKey);
    blst_p2 pk;
    blst_sk_to_pk_in_g2(&pk, &sk);
    QByteArray out(96, Qt::Uninitialized);
    blst_p2_compress(reinterpret_cast<byte*>(out.data()), &pk);
    return out;
}

QByteArray sign(const QByteArray& secretKey, const QByteArray& message)
{
    const blst_scalar sk = scalarOf(secretKey);
    blst_p1 hash;
    blst_hash_to_g1(&hash, reinterpret_cast<const byte*>(message.constData()), static_cast<size_t>(message.size()),
                    reinterpret_cast<const byte*>(kDst), sizeof(kDst) - 1, nullptr, 0);
    blst_p1 signature;
    blst_sign_pk_in_g2(&signature, &hash, &sk);
    QByteArray out(48, Qt::Uninitialized);
    blst_p1_compress(reinterpret_cast<byte*>(out.data()), &signature);
    return out;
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
    return blst_core_verify_pk_in_g2(&key, &sig, true, reinterpret_cast<const byte*>(message.constData()), static_cast<size_t>(message.size()),
                                     reinterpret_cast<const byte*>(kDst), sizeof(kDst) - 1, nullptr, 0)
        == BLST_SUCCESS;
}

} // namespace qn::bls
