/*
 * Runs localnet as a child process and talks to it over HTTP. The constructor blocks until the
 * first output line arrives and takes the five ports from it; the address getters and control()
 * depend on those ports. A failed start is recorded as a test failure without throwing, and leaves
 * the ports at 0, so isRunning() is false.
 */
#include "localnet_process.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

namespace qn::test {

LocalnetProcess::LocalnetProcess(const QStringList& extraArguments)
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel); // its refusals show in the test log
    // Port 0 leaves the choice of a free port to the child, so the real numbers are known only
    // from its output.
    m_process.start(QStringLiteral(QUENLO_LOCALNET), QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--ws-port"), QStringLiteral("0"), QStringLiteral("--x-port"), QStringLiteral("0"),
                                                   QStringLiteral("--ic-port"), QStringLiteral("0"), QStringLiteral("--x-web-port"), QStringLiteral("0"),
                                                   QStringLiteral("--exit-with-parent")} + extraArguments);
    if (!m_process.waitForReadyRead(15000)) {
        ADD_FAILURE() << "localnet did not start: " << m_process.readAllStandardError().toStdString();
        return;
    }
    const QString line = QString::fromUtf8(m_process.readLine());
    // All five addresses must stand on one line in this order, because the captures are assigned
    // by position below.
    const QRegularExpression ports(QStringLiteral("http://127\\.0\\.0\\.1:(\\d+)/api\\s+job channel ws://127\\.0\\.0\\.1:(\\d+)\\s+X http://127\\.0\\.0\\.1:(\\d+)\\s+IC http://127\\.0\\.0\\.1:(\\d+)\\s+X web http://127\\.0\\.0\\.1:(\\d+)"));
    const auto match = ports.match(line);
    if (!match.hasMatch()) {
        ADD_FAILURE() << "unexpected first line of localnet: " << line.toStdString();
        return;
    }
    m_restPort = static_cast<quint16>(match.captured(1).toUInt());
    m_wsPort = static_cast<quint16>(match.captured(2).toUInt());
    m_xPort = static_cast<quint16>(match.captured(3).toUInt());
    m_icPort = static_cast<quint16>(match.captured(4).toUInt());
    m_xWebPort = static_cast<quint16>(match.captured(5).toUInt());
}

LocalnetProcess::~LocalnetProcess()
{
    // A polite request first; the child is killed only if it is still running after five seconds.
    m_process.terminate();
    if (!m_process.waitForFinished(5000))
        m_process.kill();
}

nlohmann::ordered_json LocalnetProcess::control(const QByteArray& method, const QString& path, const nlohmann::ordered_json& body)
{
    QNetworkAccessManager manager;
    // The path follows the port directly, so it needs its leading slash and does not fall under
    // /api. It is filled in last, so a percent sequence in it is not taken for a placeholder.
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_restPort).arg(path)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    QNetworkReply* reply = manager.sendCustomRequest(request, method, QByteArray::fromStdString(body.dump()));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Whichever comes first ends the loop, the reply or ten seconds; isFinished() below tells
    // which it was.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    const QByteArray answer = reply->readAll();
    EXPECT_TRUE(reply->isFinished()) << "control call timed out: " << path.toStdString();
    reply->deleteLater();
    // With exceptions off, an empty or malformed answer parses as discarded and is returned as a
    // null JSON value.
    auto json = nlohmann::ordered_json::parse(answer.constBegin(), answer.constEnd(), nullptr, false);
    return json.is_discarded() ? nlohmann::ordered_json() : json;
}

} // namespace qn::test
