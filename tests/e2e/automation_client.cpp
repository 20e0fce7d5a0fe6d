#include "automation_client.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

namespace qn::test {

bool AutomationClient::eventually(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QEventLoop pace;
        QTimer::singleShot(100, &pace, &QEventLoop::quit);
        pace.exec();
    }
    return true;
}

bool AutomationClient::connectTo(const QString& path, int timeoutMs)
{
    m_socket.abort(); // a connection to an earlier process of the launcher
    return eventually(
        [&] {
            if (m_socket.state() == QLocalSocket::ConnectedState)
                return true;
            m_socket.abort();
            m_socket.connectToServer(path);
            return m_socket.waitForConnected(500);
        },
        timeoutMs);
}

AutomationClient::Json AutomationClient::call(const Json& request, int timeoutMs)
{
    if (m_socket.state() != QLocalSocket::ConnectedState)
        return {{"ok", false}, {"error", "not connected"}};
    m_socket.write(QByteArray::fromStdString(request.dump()) + '\n');
    m_socket.flush();
    QByteArray line;
    const bool answered = eventually(
        [&] {
            if (!m_socket.canReadLine())
                m_socket.waitForReadyRead(50);
            if (!m_socket.canReadLine())
                return false;
            line = m_socket.readLine();
            return true;
        },
        timeoutMs);
    if (!answered)
        return {{"ok", false}, {"error", "no answer"}};
    const Json reply = Json::parse(line.constBegin(), line.constEnd(), nullptr, false);
    return reply.is_object() ? reply : Json{{"ok", false}, {"error", "bad answer"}};
}

bool AutomationClient::click(const QString& name, int timeoutMs)
{
    if (!eventually([&] { return visible(name) && !route().value("overlay", true); }, timeoutMs))
        return false;
    return call({{"cmd", "click"}, {"name", name.toStdString()}}).value("ok", false);
}

QString AutomationClient::text(const QString& name)
{
    const Json found = find(name);
    if (!found.value("ok", false) || !found.value("visible", false))
        return {};
    return QString::fromStdString(found.value("text", std::string()));
}

bool AutomationClient::visible(const QString& name)
{
    const Json found = find(name);
    return found.value("ok", false) && found.value("visible", false);
}

QString AutomationClient::js(const QString& view, const QString& script)
{
    const Json reply = call({{"cmd", "js"}, {"name", view.toStdString()}, {"script", script.toStdString()}});
    return QString::fromStdString(reply.value("value", std::string()));
}

} // namespace qn::test
