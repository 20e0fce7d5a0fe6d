#include "x_session.h"

#include "raw_http.h"
#include "await_advancing.h"

#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>

namespace qn::test {

QNetworkCookie signInToX(LocalnetProcess& localnet, const QString& account)
{
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("username"), account);
    form.addQueryItem(QStringLiteral("password"), QStringLiteral("localnet-x"));
    const RawReply reply = rawHttp("POST", QUrl(localnet.xWebOrigin() + QStringLiteral("/i/flow/login")),
                                   {form.toString(QUrl::FullyEncoded).toUtf8(), "application/x-www-form-urlencoded"});
    const QList<QNetworkCookie> cookies = QNetworkCookie::parseCookies(reply.setCookie);
    return cookies.isEmpty() ? QNetworkCookie() : cookies.first();
}

bool giveXSession(QWebEngineProfile& profile, const QNetworkCookie& cookie, const QString& xWebOrigin)
{
    // The engine takes cookies once the profile has its network side, which its first page makes.
    QWebEnginePage first(&profile);
    first.load(QUrl(QStringLiteral("about:blank")));
    bool added = false;
    const QMetaObject::Connection watch = QObject::connect(profile.cookieStore(), &QWebEngineCookieStore::cookieAdded, &profile,
                                                           [&](const QNetworkCookie& c) { added = added || c.name() == cookie.name(); });
    profile.cookieStore()->setCookie(cookie, QUrl(xWebOrigin));
    const bool held = waitUntil([&] { return added; });
    QObject::disconnect(watch);
    return held;
}

QString xSignInScript(const QString& account)
{
    return QStringLiteral("(function () { var f = document.getElementById('loginForm'); if (!f) return 'no form';"
                          " f.elements.username.value = %1; f.elements.password.value = 'localnet-x'; f.submit(); return 'sent'; })()")
        .arg(QString::fromStdString(nlohmann::json(account.toStdString()).dump()));
}

} // namespace qn::test
