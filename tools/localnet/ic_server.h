#pragma once

#include "reply.h"

#include "integration/principal.h"
#include "integration/request_id.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>

class QHttpServerRequest;

namespace localnet {

// The Internet Computer stand-in: the HTTPS interface's call, read_state and status endpoints for
// one canister (the backend's, whose only implemented method is whoami), with real checks of every
// request (request id, sender key, signature, each delegation's signature, expiry and targets,
// ingress expiry) and certificates signed by a BLS key of its own. Also an Internet Identity page
// that delegates an identity of its own to the key an application presents.
class IcServer {
public:
    // `rootKeyMaterial` (32 bytes or more) fixes the BLS key, so the root key stays the same from
    // run to run; `appLink` is where the identity page sends the delegation ("scheme://host/path").
    IcServer(const QByteArray& rootKeyMaterial, qn::Principal canister, QString appLink);

    // Handles the gateway's and the identity page's paths; false for others.
    bool handle(const QHttpServerRequest& request, Reply& reply);
    // /_control/ic/*: "time" {"ms": N | null} fixes the clock (null: the real one), "pending"
    // {"polls": N} answers the next N status reads with "processing", "tamper" {"on": bool} spoils
    // certificate signatures.
    bool control(const QString& path, const nlohmann::ordered_json& body, Reply& reply);

    [[nodiscard]] QByteArray rootKeyDer() const;
    // The root key material of the local settings profile.
    [[nodiscard]] static QByteArray defaultRootKeyMaterial();

private:
    struct Refusal : std::runtime_error {
        Refusal(int s, const std::string& m)
            : std::runtime_error(m)
            , status(s)
        {
        }
        int status;
    };
    struct Request {
        qn::Principal sender;
        qn::IcValue::Map content;
        QByteArray requestId;
    };
    struct Outcome {
        qn::Principal sender;
        bool replied = false;
        QByteArray reply;
        quint64 rejectCode = 0;
        QString rejectMessage;
    };

    [[nodiscard]] quint64 nowNs() const;
    // Decodes and authenticates an envelope; `targetCanister` is the canister the request concerns.
    [[nodiscard]] Request authenticate(const QByteArray& body, const QString& requestType, const qn::Principal& targetCanister) const;
    Reply call(const qn::Principal& canister, const QByteArray& body);
    Reply readState(const qn::Principal& canister, const QByteArray& body);
    Reply status() const;
    Reply identityPage(const QHttpServerRequest& request) const;
    // The delegation the identity page issues, as {"link", "principal", "delegation"}.
    [[nodiscard]] nlohmann::ordered_json issueDelegation(const QHttpServerRequest& request) const;

    QByteArray m_secretKey;
    qn::Principal m_canister;
    QString m_appLink;
    QHash<QByteArray, Outcome> m_outcomes;
    std::optional<qint64> m_fixedTimeMs;
    int m_pendingPolls = 0;
    bool m_tamper = false;
};

} // namespace localnet
