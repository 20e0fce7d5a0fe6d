#pragma once

// localnet for the benches that run jobs: every server on a free port, ended with the bench.

#include "core/platform/browser_profiles.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <QCoroTask>

#include <cstdio>
#include <optional>

namespace qn::bench {

// Starts localnet in `localnet` and answers the origin of its X pages, or nothing (said on stderr).
inline QString startLocalnet(QProcess& localnet)
{
    localnet.start(QStringLiteral(QUENLO_LOCALNET), {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--ws-port"), QStringLiteral("0"),
                                                    QStringLiteral("--x-port"), QStringLiteral("0"), QStringLiteral("--ic-port"), QStringLiteral("0"),
                                                    QStringLiteral("--x-web-port"), QStringLiteral("0"), QStringLiteral("--exit-with-parent")});
    if (!localnet.waitForReadyRead(15000)) {
        std::fputs("localnet did not start\n", stderr);
        return {};
    }
    const auto match = QRegularExpression(QStringLiteral("X web http://127\\.0\\.0\\.1:(\\d+)")).match(QString::fromUtf8(localnet.readLine()));
    if (!match.hasMatch()) {
        std::fputs("localnet did not say where its X pages are\n", stderr);
        return {};
    }
    return QStringLiteral("http://127.0.0.1:") + match.captured(1);
}

inline QCoro::Task<> handCookies(QString folder, QUrl origin, QByteArrayList cookies, std::optional<int>* taken)
{
    *taken = co_await BrowserProfiles::instance().addSessionCookies(std::move(folder), std::move(origin), std::move(cookies));
}

// Signs the browser profile of the X session (data folder `folder`) in on localnet's X pages, the
// way the app carries a session over: the login's cookie is handed to the profile. Without it,
// localnet's X shows its login flow instead of a profile, and a job reads no records.
inline bool signInToX(const QString& origin, const QString& folder)
{
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(origin + QStringLiteral("/i/flow/login")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = network.post(request, QByteArrayLiteral("username=ada_quenlo&password=localnet-x"));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    // X's cookie names no domain; the profile is handed cookies with the host they belong to, as
    // the browser data keeps them.
    QByteArray cookie = reply->rawHeader("Set-Cookie");
    reply->deleteLater();
    if (cookie.isEmpty())
        return false;
    cookie += "; Domain=" + QUrl(origin).host().toLatin1();
    std::optional<int> taken;
    auto running = handCookies(folder, QUrl(origin), QByteArrayList{cookie}, &taken);
    while (!taken) {
        QEventLoop pace;
        QTimer::singleShot(20, &pace, &QEventLoop::quit);
        pace.exec();
    }
    return *taken > 0;
}

} // namespace qn::bench
