#include "oauth_server.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QHttpServerRequest>
#include <QMessageAuthenticationCode>
#include <QRegularExpression>
#include <QStringList>
#include <QUrlQuery>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace localnet {

namespace {

QString enc(const QString& s) { return QString::fromLatin1(QUrl::toPercentEncoding(s)); }

// Pairs in form encoding: "+" is a space, then percent-escapes are decoded; a name without "=" has
// the empty value.
std::vector<std::pair<QString, QString>> formPairs(const QByteArray& encoded)
{
    const auto decode = [](QByteArray part) { return QUrl::fromPercentEncoding(part.replace('+', ' ')); };
    std::vector<std::pair<QString, QString>> pairs;
    for (const QByteArray& pair : encoded.split('&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype eq = pair.indexOf('=');
        pairs.emplace_back(decode(eq < 0 ? pair : pair.left(eq)), eq < 0 ? QString() : decode(pair.mid(eq + 1)));
    }
    return pairs;
}

// RFC 5849 §3.4.1: the OAuth parameters of the header, the query's pairs and those of a form-encoded
// body, repeated names included, sorted by encoded name and then value.
QString baseString(const QString& method, const QUrl& url, const QHash<QString, QString>& oauth, const QByteArray& formBody)
{
    std::vector<std::pair<QString, QString>> pairs;
    for (auto it = oauth.begin(); it != oauth.end(); ++it)
        if (it.key() != QLatin1String("oauth_signature") && it.key() != QLatin1String("realm"))
            pairs.emplace_back(enc(it.key()), enc(it.value()));
    for (const auto& source : {url.query(QUrl::FullyEncoded).toUtf8(), formBody})
        for (const auto& [k, v] : formPairs(source))
            pairs.emplace_back(enc(k), enc(v));
    std::sort(pairs.begin(), pairs.end());
    QStringList joined;
    for (const auto& [k, v] : pairs)
        joined << k + QLatin1Char('=') + v;
    const bool defaultPort = url.port() < 0 || url.port() == 80;
    const QString origin = QStringLiteral("http://") + url.host() + (defaultPort ? QString() : QLatin1Char(':') + QString::number(url.port()));
    const QString path = url.path(QUrl::FullyEncoded);
    return method + QLatin1Char('&') + enc(origin + (path.isEmpty() ? QStringLiteral("/") : path)) + QLatin1Char('&')
        + enc(joined.join(QLatin1Char('&')));
}

// The body when it is form-encoded (its pairs are signed); empty otherwise.
QByteArray formBodyOf(const QHttpServerRequest& request)
{
    const QByteArray type = request.value("Content-Type").split(';').first().trimmed().toLower();
    return type == "application/x-www-form-urlencoded" ? request.body() : QByteArray();
}

} // namespace

OAuthServer::OAuthServer(QString consumerKey, QString consumerSecret)
    : m_consumerKey(std::move(consumerKey))
    , m_consumerSecret(std::move(consumerSecret))
{
}

OAuthServer::Reply OAuthServer::unauthorized()
{
    return {401, "application/json", R"({"errors":[{"code":32,"message":"Could not authenticate you."}]})", {}};
}

namespace {

QHash<QString, QString> refuse(const char* why, const QString& detail = {})
{
    std::fprintf(stderr, "localnet X: refused (%s) %s\n", why, qPrintable(detail));
    return {};
}

} // namespace

QHash<QString, QString> OAuthServer::verify(const QHttpServerRequest& request, const QStringList& tokenSecrets)
{
    const QString header = QString::fromUtf8(request.value("Authorization"));
    if (!header.startsWith(QStringLiteral("OAuth ")))
        return refuse("no OAuth header");
    QHash<QString, QString> oauth;
    static const QRegularExpression pair(QStringLiteral("([A-Za-z_]+)=\"([^\"]*)\""));
    for (auto it = pair.globalMatch(header); it.hasNext();) {
        const auto m = it.next();
        oauth.insert(m.captured(1), QUrl::fromPercentEncoding(m.captured(2).toUtf8()));
    }
    if (oauth.value(QStringLiteral("oauth_consumer_key")) != m_consumerKey
        || oauth.value(QStringLiteral("oauth_signature_method")) != QLatin1String("HMAC-SHA1"))
        return refuse("consumer key or method");
    const qint64 timestamp = oauth.value(QStringLiteral("oauth_timestamp")).toLongLong();
    if (std::abs(QDateTime::currentSecsSinceEpoch() - timestamp) > 300)
        return refuse("stale timestamp");
    const QString nonce = oauth.value(QStringLiteral("oauth_nonce"));
    if (nonce.isEmpty() || m_nonces.contains(nonce))
        return refuse("nonce missing or used before");

    const QString method = request.method() == QHttpServerRequest::Method::Post ? QStringLiteral("POST") : QStringLiteral("GET");
    const QByteArray base = baseString(method, request.url(), oauth, formBodyOf(request)).toUtf8();
    const QByteArray given = oauth.value(QStringLiteral("oauth_signature")).toLatin1();
    for (const QString& tokenSecret : tokenSecrets) {
        const QByteArray key = (enc(m_consumerSecret) + QLatin1Char('&') + enc(tokenSecret)).toUtf8();
        const QByteArray expected = QMessageAuthenticationCode::hash(base, key, QCryptographicHash::Sha1).toBase64();
        if (expected == given) {
            m_nonces.insert(nonce);
            return oauth;
        }
    }
    return refuse("signature", QString::fromUtf8(base)); // the base string holds no secret
}

bool OAuthServer::handle(const QHttpServerRequest& request, Reply& reply)
{
    const QString path = request.url().path();
    const QUrlQuery query(request.url());
    if (path == QStringLiteral("/oauth/request_token")) {
        const auto oauth = verify(request, {QString()});
        const QString callback = oauth.value(QStringLiteral("oauth_callback"));
        if (oauth.isEmpty() || callback.isEmpty()) {
            reply = unauthorized();
            return true;
        }
        const QString token = QStringLiteral("rt-%1").arg(m_next), secret = QStringLiteral("rts-%1").arg(m_next++);
        m_requestTokens.insert(token, {secret, callback, {}, {}});
        reply.body = QStringLiteral("oauth_token=%1&oauth_token_secret=%2&oauth_callback_confirmed=true").arg(token, secret).toUtf8();
        return true;
    }
    if (path == QStringLiteral("/oauth/authorize")) {
        const QString token = query.queryItemValue(QStringLiteral("oauth_token"));
        if (!m_requestTokens.contains(token)) {
            reply = {400, "text/html", "<html><body><p>Unknown or expired request token.</p></body></html>", {}};
            return true;
        }
        const std::optional<QString> viewer = m_sessions ? m_sessions->accountOf(request) : std::nullopt;
        if (request.method() == QHttpServerRequest::Method::Post && m_sessions) {
            // The sign-in form of the page itself: signed in, the page shows its approve button.
            const QUrlQuery form(QString::fromUtf8(request.body()));
            const QString account = form.queryItemValue(QStringLiteral("username"), QUrl::FullyDecoded).trimmed().remove(QLatin1Char('@'));
            if (!account.isEmpty() && form.queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded) == QLatin1String(XSessions::kPassword)) {
                reply = {302, "text/html", "<!doctype html><title>Signed in</title>",
                         ("/oauth/authorize?oauth_token=" + QUrl::toPercentEncoding(token))};
                reply.setCookie = m_sessions->signIn(account);
                return true;
            }
        }
        if (m_sessions && !viewer) {
            // Not signed in to X: the page says so first and asks for the account's password.
            // Back to this page on this host (the Host header names the one the browser asked).
            const QString here = QStringLiteral("http://%1/oauth/authorize?oauth_token=%2")
                                     .arg(QString::fromLatin1(request.value("Host")), QString::fromLatin1(QUrl::toPercentEncoding(token)));
            const QString flow = m_webOrigin + QStringLiteral("/i/flow/login?authenticity_token=%1&redirect_after_login=%2")
                                                   .arg(QString::fromLatin1(QUrl::toPercentEncoding(token)), QString::fromLatin1(QUrl::toPercentEncoding(here)));
            const bool failed = request.method() == QHttpServerRequest::Method::Post;
            reply.body = QStringLiteral("<!doctype html><html><head><title>Authorize access</title></head><body>"
                                        "<div id=\"not-logged-in\">You are not signed in to X.</div>"
                                        "<h1>Authorize Quenlo Network to use your account?</h1>%1"
                                        "<p><a id=\"loginFlow\" href=\"%2\">Sign in on X</a></p></body></html>")
                             .arg(XSessions::loginForm(QStringLiteral("/oauth/authorize?oauth_token=") + token, {},
                                                       failed ? QStringLiteral("Wrong password!") : QString()),
                                  flow.toHtmlEscaped())
                             .toUtf8();
            return true;
        }
        reply.body = QStringLiteral("<!doctype html><html><head><title>Authorize access</title></head><body data-viewer=\"%2\">"
                                    "<h1>Authorize Quenlo Network to use your account?</h1>"
                                    "<p id=\"signedInAs\">Signed in as @%2</p>"
                                    "<form method=\"get\" action=\"/oauth/authorize/approve\">"
                                    "<input type=\"hidden\" name=\"oauth_token\" value=\"%1\">"
                                    "<button id=\"allow\" type=\"submit\">Authorize app</button></form></body></html>")
                         .arg(token.toHtmlEscaped(), viewer.value_or(QStringLiteral("anyone")).toHtmlEscaped())
                         .toUtf8();
        return true;
    }
    if (path == QStringLiteral("/oauth/authorize/approve")) {
        const QString token = query.queryItemValue(QStringLiteral("oauth_token"));
        if (!m_requestTokens.contains(token)) {
            reply = {400, "text/html", "<html><body><p>Unknown or expired request token.</p></body></html>", {}};
            return true;
        }
        if (m_sessions && !m_sessions->accountOf(request)) {
            reply = {403, "text/html", "<html><body><p>Sign in to X first.</p></body></html>", {}};
            return true;
        }
        RequestToken& rt = m_requestTokens[token];
        rt.verifier = QStringLiteral("v-%1").arg(m_next++);
        // The token stands for the account that authorized it, as on X.
        rt.account = m_sessions ? *m_sessions->accountOf(request) : QString::fromLatin1(kSeededAccount);
        QUrl callback(rt.callback);
        QUrlQuery params(callback);
        params.addQueryItem(QStringLiteral("oauth_token"), token);
        params.addQueryItem(QStringLiteral("oauth_verifier"), rt.verifier);
        callback.setQuery(params);
        reply = {302, "text/html", "<html><body>Redirecting…</body></html>", callback.toEncoded()};
        return true;
    }
    if (path == QStringLiteral("/oauth/access_token")) {
        // The node signs this call with an empty token secret; the issued secret is accepted too.
        const QString token = [&] {
            static const QRegularExpression t(QStringLiteral("oauth_token=\"([^\"]*)\""));
            return QUrl::fromPercentEncoding(t.match(QString::fromUtf8(request.value("Authorization"))).captured(1).toUtf8());
        }();
        const auto found = m_requestTokens.constFind(token);
        const auto oauth = found == m_requestTokens.cend() ? QHash<QString, QString>() : verify(request, {QString(), found->secret});
        if (oauth.isEmpty() || found->verifier.isEmpty() || oauth.value(QStringLiteral("oauth_verifier")) != found->verifier) {
            reply = unauthorized();
            return true;
        }
        const QString account = found->account;
        m_requestTokens.remove(token);
        const QString access = QStringLiteral("at-%1").arg(m_next), secret = QStringLiteral("ats-%1").arg(m_next++);
        m_accessTokens.insert(access, {secret, account});
        const nlohmann::ordered_json profile = profileOf(account);
        reply.body = QStringLiteral("oauth_token=%1&oauth_token_secret=%2&user_id=%3&screen_name=%4")
                         .arg(access, secret, QString::fromStdString(profile["id_str"].get<std::string>()),
                              QString::fromLatin1(QUrl::toPercentEncoding(account)))
                         .toUtf8();
        return true;
    }
    if (path == QStringLiteral("/1.1/account/verify_credentials.json")) {
        static const QRegularExpression t(QStringLiteral("oauth_token=\"([^\"]*)\""));
        const QString token = QUrl::fromPercentEncoding(t.match(QString::fromUtf8(request.value("Authorization"))).captured(1).toUtf8());
        const auto found = m_accessTokens.constFind(token);
        if (found == m_accessTokens.cend() || verify(request, {found->secret}).isEmpty()) {
            reply = unauthorized();
            return true;
        }
        reply = {200, "application/json", QByteArray::fromStdString(profileOf(found->account).dump()), {}};
        return true;
    }
    return false;
}

nlohmann::ordered_json OAuthServer::profileOf(const QString& account) const
{
    if (account == QLatin1String(kSeededAccount))
        return {{"id", 1234567890123LL},
                {"id_str", "1234567890123"},
                {"name", "Ada Lovelace"},
                {"screen_name", "ada_quenlo"},
                {"profile_image_url_https", QString(m_pictureOrigin + QStringLiteral("/images/ada_normal.png")).toStdString()},
                {"email", "ada@example.org"}};
    // A stable id per name (the same in every run), in X's range of 13 digits.
    const QByteArray digest = QCryptographicHash::hash(account.toLower().toUtf8(), QCryptographicHash::Sha256);
    quint64 id = 0;
    for (int i = 0; i < 6; ++i)
        id = (id << 8) | static_cast<quint8>(digest[i]);
    id = 1'000'000'000'000ULL + id % 9'000'000'000'000ULL;
    const QString picture = m_pictureOrigin + QStringLiteral("/images/%1_normal.png").arg(QString::fromLatin1(QUrl::toPercentEncoding(account)));
    return {{"id", id}, {"id_str", std::to_string(id)}, {"name", account.toStdString()}, {"screen_name", account.toStdString()},
            {"profile_image_url_https", picture.toStdString()}};
}

nlohmann::ordered_json OAuthServer::issuedTokens() const
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (auto it = m_accessTokens.cbegin(); it != m_accessTokens.cend(); ++it)
        list.push_back({{"token", it.key().toStdString()}, {"secret", it->secret.toStdString()}});
    return list;
}

} // namespace localnet
