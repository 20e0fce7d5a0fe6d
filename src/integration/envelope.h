#pragma once

#include "integration/delegation_chain.h"
#include "integration/ed25519_key_identity.h"
#include "integration/principal.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace qn {

// Who signs a request: a key identity alone, or a session key with the delegation chain that
// hands the chain's principal to it.
struct Signer {
    Ed25519KeyIdentity key;
    std::optional<DelegationChain> delegation;

    // The request's sender: the principal of the chain's head key, or of the key itself.
    [[nodiscard]] Principal sender() const;
};

// The request id and CBOR envelope (self-describe tag 55799) of an update call.
struct CallEnvelope {
    QByteArray requestId;
    QByteArray cbor;
};

[[nodiscard]] CallEnvelope makeCallEnvelope(const Signer& signer, const Principal& canister, const QString& method, const QByteArray& arg,
                                            quint64 ingressExpiryNs, const QByteArray& nonce);

// A read_state request for the given paths (each a list of labels).
[[nodiscard]] CallEnvelope makeReadStateEnvelope(const Signer& signer, const QList<QList<QByteArray>>& paths, quint64 ingressExpiryNs);

} // namespace qn
