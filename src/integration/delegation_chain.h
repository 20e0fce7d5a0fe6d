#pragma once

#include "integration/ed25519_key_identity.h"
#include "integration/request_id.h"

#include <QByteArray>
#include <QList>

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>

namespace qn {

class DelegationError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// A chain of delegations from a key (`publicKey`, DER) down to a session key.
class DelegationChain {
public:
    struct Delegation {
        QByteArray pubkey;          // DER public key the delegation is given to
        quint64 expiration = 0;     // nanoseconds since the Unix epoch
        std::optional<QList<QByteArray>> targets; // canister ids
        QByteArray signature;       // by the key one link up
    };

    // Signs a delegation from `from` to `to` (DER) and appends it to `previous` (or starts a chain).
    [[nodiscard]] static DelegationChain create(const Ed25519KeyIdentity& from, const QByteArray& to, quint64 expirationNs,
                                                const std::optional<DelegationChain>& previous = std::nullopt,
                                                std::optional<QList<QByteArray>> targets = std::nullopt);
    // The Internet Computer's JSON form: {"delegations": [{"delegation": {"expiration", "pubkey", "targets"?},
    // "signature"}], "publicKey"}; byte values as hex text or arrays of numbers. Throws DelegationError.
    [[nodiscard]] static DelegationChain fromJson(const nlohmann::ordered_json& json);
    [[nodiscard]] nlohmann::ordered_json toJson() const;

    // The delegation as a request value: pubkey, expiration (a nat64) and targets when present; what
    // its signer hashes and what an envelope carries.
    [[nodiscard]] static IcValue content(const Delegation& delegation);
    // What a delegation's signer signs: the "ic-request-auth-delegation" separator and the
    // representation-independent hash of the delegation.
    [[nodiscard]] static QByteArray signedBytes(const Delegation& delegation);
    // Whether every link is signed by the key above it (Ed25519 keys only).
    [[nodiscard]] bool signaturesValid() const;

    QByteArray publicKey;
    QList<Delegation> delegations;
};

} // namespace qn
