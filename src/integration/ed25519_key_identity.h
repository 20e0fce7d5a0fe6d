#pragma once

#include "integration/principal.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <stdexcept>

typedef struct evp_pkey_st EVP_PKEY;

namespace qn {

class KeyError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// An Ed25519 key pair as an Internet Computer identity.
//
// Stored form of the secret key: lower-case hex of 64 bytes, the 32-byte seed followed by the
// 32-byte public key (what the Internet Computer's agents export). Reading also accepts the bare
// 32-byte seed; a 64-byte form whose public half does not belong to the seed is refused.
class Ed25519KeyIdentity {
public:
    // A new key pair from 32 bytes of the system's secure random source.
    [[nodiscard]] static Ed25519KeyIdentity generate();
    [[nodiscard]] static Ed25519KeyIdentity fromSecretKeyHex(const QString& hex);
    // A stored pair: the secret key as above, and the DER public key in hex, which must belong to it.
    [[nodiscard]] static Ed25519KeyIdentity fromKeyPairHex(const QString& publicKeyHex, const QString& secretKeyHex);
    [[nodiscard]] static Ed25519KeyIdentity fromSeed(const QByteArray& seed);

    [[nodiscard]] QByteArray rawPublicKey() const;       // 32 bytes
    [[nodiscard]] QByteArray derPublicKey() const;       // 44 bytes, SubjectPublicKeyInfo
    [[nodiscard]] QString derPublicKeyHex() const;       // the "pubKey" text
    [[nodiscard]] QString secretKeyHex() const;          // the "privKey" text (never log it)
    [[nodiscard]] QByteArray sign(const QByteArray& message) const; // 64 bytes
    [[nodiscard]] Principal principal() const { return Principal::selfAuthenticating(derPublicKey()); }

    // DER prefix of an Ed25519 SubjectPublicKeyInfo (RFC 8410).
    static QByteArray derPrefix();
    // Whether `signature` signs `message` under the DER public key `der`; false for anything that
    // is not a well-formed Ed25519 key.
    [[nodiscard]] static bool verify(const QByteArray& der, const QByteArray& message, const QByteArray& signature);

private:
    explicit Ed25519KeyIdentity(std::shared_ptr<EVP_PKEY> key, QByteArray seed);

    std::shared_ptr<EVP_PKEY> m_key;
    QByteArray m_seed;
};

} // namespace qn
