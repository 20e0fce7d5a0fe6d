#pragma once

#include <QByteArray>

namespace qn::bls {

// The prefix of a BLS12-381 G2 public key in DER, as the Internet Computer writes its keys.
[[nodiscard]] QByteArray derPrefix();
// The 96-byte key inside a DER key; empty when the DER is not a BLS key of this form.
[[nodiscard]] QByteArray keyFromDer(const QByteArray& der);

// Checks a BLS signature (48 bytes, G1) on `message` under `publicKey` (96 bytes, G2), with the
// ciphersuite BLS_SIG_BLS12381G1_XMD:SHA-256_SSWU_RO_NUL_. False for malformed points too.
[[nodiscard]] bool verify(const QByteArray& publicKey, const QByteArray& signature, const QByteArray& message);


// Signing, for the local stand-in of the Internet Computer (the application itself only verifies).
// A secret key (32 bytes) derived from at least 32 bytes of key material.
[[nodiscard]] QByteArray secretKeyFromMaterial(const QByteArray& material);
// The compressed G2 public key (96 bytes) of a secret key.
[[nodiscard]] QByteArray publicKeyOf(const QByteArray& secretKey);
// The compressed G1 signature (48 bytes) on `message`, in the ciphersuite verify() checks.
[[nodiscard]] QByteArray sign(const QByteArray& secretKey, const QByteArray& message);
} // namespace qn::bls
