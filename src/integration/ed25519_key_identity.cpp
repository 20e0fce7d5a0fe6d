/*
 * Holds an Ed25519 key pair through OpenSSL and converts it to and from its stored hex forms.
 * Generated and stored keys alike end in fromSeed, the one place where the OpenSSL key is made, so
 * the seed and the key object belong together. Copies of an identity share one key object, which
 * is freed with the last copy. Making, reading and signing report failure by throwing KeyError,
 * while verify answers false.
 */
#include "integration/ed25519_key_identity.h"

#include <QRandomGenerator>

#include <openssl/evp.h>

#include <cctype>

namespace qn {

// These 12 bytes followed by the 32 raw key bytes make the 44 that verify() expects.
QByteArray Ed25519KeyIdentity::derPrefix() { return QByteArray::fromHex("302a300506032b6570032100"); }

// Takes both values as they are; the caller must pass the seed that `key` was made from, since
// sign() uses the key and secretKeyHex() writes the seed.
Ed25519KeyIdentity::Ed25519KeyIdentity(std::shared_ptr<EVP_PKEY> key, QByteArray seed)
    : m_key(std::move(key))
    , m_seed(std::move(seed))
{
}

Ed25519KeyIdentity Ed25519KeyIdentity::fromSeed(const QByteArray& seed)
{
    // OpenSSL is told below to read 32 bytes whatever the array holds, so a shorter seed must not
    // get that far.
    if (seed.size() != 32)
        throw KeyError("an Ed25519 seed has 32 bytes");
    EVP_PKEY* key = EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(seed.constData()), 32);
    if (!key)
        throw KeyError("OpenSSL refused the Ed25519 seed");
    // The shared_ptr takes ownership of the raw key, with EVP_PKEY_free as its deleter.
    return Ed25519KeyIdentity(std::shared_ptr<EVP_PKEY>(key, EVP_PKEY_free), seed);
}

Ed25519KeyIdentity Ed25519KeyIdentity::generate()
{
    QByteArray seed(32, Qt::Uninitialized);
    // Eight 32-bit words fill exactly the 32 bytes, so nothing of the uninitialised buffer
    // remains. system() draws on the operating system's generator.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(seed.data()), 8);
    return fromSeed(seed);
}

// 64 hex digits are a bare seed and 128 are seed plus public key; other lengths are refused.
// Surrounding white space is dropped first.
Ed25519KeyIdentity Ed25519KeyIdentity::fromSecretKeyHex(const QString& hex)
{
    const QByteArray text = hex.trimmed().toLatin1();
    // fromHex would skip stray characters, so they are refused here.
    for (const char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            throw KeyError("the stored secret key is not hexadecimal");
    const QByteArray bytes = QByteArray::fromHex(text);
    if (bytes.size() == 32)
        return fromSeed(bytes);
    if (bytes.size() != 64)
        throw KeyError("the stored secret key has neither 32 nor 64 bytes");
    Ed25519KeyIdentity identity = fromSeed(bytes.left(32));
    // The public key is derived again from the seed and compared with the stored half, which
    // catches a damaged or mismatched pair before it is used.
    if (identity.rawPublicKey() != bytes.mid(32))
        throw KeyError("the stored secret key's public half does not belong to its seed");
    return identity;
}

Ed25519KeyIdentity Ed25519KeyIdentity::fromKeyPairHex(const QString& publicKeyHex, const QString& secretKeyHex)
{
    Ed25519KeyIdentity identity = fromSecretKeyHex(secretKeyHex);
    // Compared as decoded bytes, so the case of the hex digits does not matter.
    if (QByteArray::fromHex(publicKeyHex.toLatin1()) != identity.derPublicKey())
        throw KeyError("the public key does not belong to the secret key");
    return identity;
}

QByteArray Ed25519KeyIdentity::rawPublicKey() const
{
    QByteArray out(32, Qt::Uninitialized);
    // In and out: the room in the buffer on entry, the number of bytes written on return.
    size_t length = 32;
    EVP_PKEY_get_raw_public_key(m_key.get(), reinterpret_cast<unsigned char*>(out.data()), &length);
    out.resize(static_cast<qsizetype>(length));
    return out;
}

QByteArray Ed25519KeyIdentity::derPublicKey() const { return QByteArray(derPrefix() + rawPublicKey()); }

QString Ed25519KeyIdentity::derPublicKeyHex() const { return QString::fromLatin1(derPublicKey().toHex()); }

// The public half is computed from the key, so the 128 digits pass the check in fromSecretKeyHex
// when read back.
QString Ed25519KeyIdentity::secretKeyHex() const { return QString::fromLatin1(QByteArray(m_seed + rawPublicKey()).toHex()); }

QByteArray Ed25519KeyIdentity::sign(const QByteArray& message) const
{
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // Ed25519 hashes internally, so no digest is named, and the message is signed in a single call
    // with no update steps. The unique_ptr frees the context on the throwing paths too.
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, m_key.get()) != 1)
        throw KeyError("OpenSSL could not start an Ed25519 signature");
    QByteArray signature(64, Qt::Uninitialized);
    size_t length = 64;
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(message.constData()), static_cast<size_t>(message.size()))
        != 1)
        throw KeyError("OpenSSL could not sign");
    signature.resize(static_cast<qsizetype>(length));
    return signature;
}

bool Ed25519KeyIdentity::verify(const QByteArray& der, const QByteArray& message, const QByteArray& signature)
{
    const QByteArray prefix = derPrefix();
    // Ensures that `raw` has exactly the 32 bytes OpenSSL is told to read. Keys of other types
    // fail here.
    if (der.size() != 44 || !der.startsWith(prefix))
        return false;
    const QByteArray raw = der.mid(prefix.size());
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(raw.constData()), 32), EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!key || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // OpenSSL returns 1 only for a match; a mismatch gives 0 and other errors may be negative. The
    // result must be compared with 1, as a negative value would count as true.
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()), static_cast<size_t>(signature.size()),
                            reinterpret_cast<const unsigned char*>(message.constData()), static_cast<size_t>(message.size()))
        == 1;
}

} // namespace qn
