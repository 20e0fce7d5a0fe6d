#pragma once

#include <nlohmann/json.hpp>

#include "reply.h"
#include "x_sessions.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

class QHttpServerRequest;

namespace localnet {

// The X stand-in: OAuth 1.0a request token, authorization page, access token and verify
// credentials. Every signed call is checked: consumer key, HMAC-SHA1 signature with the secrets this
// server issued, a timestamp within five minutes and a nonce not seen before; anything else is 401.
class OAuthServer {
public:
    using Reply = localnet::Reply;
    // The account with a full profile (name, picture), as the seeded users of the backend have it.
    static constexpr const char* kSeededAccount = "ada_quenlo";

    OAuthServer(QString consumerKey, QString consumerSecret);

    // Handles /oauth/* and /1.1/account/verify_credentials.json; false for other paths.
    bool handle(const QHttpServerRequest& request, Reply& reply);
    // The access tokens issued so far, with their secrets (for tests that look for leaks).
    [[nodiscard]] nlohmann::ordered_json issuedTokens() const;
    // Origin of the X web pages, which serve the profile pictures.
    void setPictureOrigin(QString origin) { m_pictureOrigin = std::move(origin); }
    // The browsers' X sessions: the authorization page asks a browser without one to sign in first.
    // `webOrigin`: the X web host, whose login flow the page links to.
    void setSessions(XSessions* sessions, QString webOrigin)
    {
        m_sessions = sessions;
        m_webOrigin = std::move(webOrigin);
    }

private:
    QString m_pictureOrigin = QStringLiteral("http://127.0.0.1:18083");
    XSessions* m_sessions = nullptr;
    QString m_webOrigin;
    struct RequestToken {
        QString secret;
        QString callback;
        QString verifier; // set once the user authorized
        QString account;  // who authorized: the X account the browser was signed in as
    };
    struct AccessToken {
        QString secret;
        QString account;
    };
    // The profile X gives for `account`: the seeded account has its full name and picture; any
    // other signed-in name gets a stable id of its own.
    [[nodiscard]] nlohmann::ordered_json profileOf(const QString& account) const;

    // The OAuth parameters of the Authorization header when the request is correctly signed with
    // one of `tokenSecrets`; an empty map otherwise.
    QHash<QString, QString> verify(const QHttpServerRequest& request, const QStringList& tokenSecrets);
    static Reply unauthorized();

    QString m_consumerKey;
    QString m_consumerSecret;
    QHash<QString, RequestToken> m_requestTokens;
    QHash<QString, AccessToken> m_accessTokens;
    QSet<QString> m_nonces;
    int m_next = 1;
};

} // namespace localnet
