/*
 * Bridges two TCP sockets: an upstream one that Qt connects through the proxy, and one accepted on
 * the loopback. open() connects upstream first and only then listens; acceptFrom() names the
 * client's port, and takePending() picks that connection out of the queue. From then on pump()
 * copies bytes both ways until either side disconnects and finish() tears both down.
 */
#include "core/network/proxy_relay.h"

#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>

#include <netinet/in.h>
#include <sys/socket.h>

namespace qn {

ProxyRelay::ProxyRelay(ProxyRoute route, QString host, quint16 port)
    : m_route(std::move(route))
    , m_host(std::move(host))
    , m_port(port)
    , m_server(new QTcpServer(this))
    , m_upstream(new QTcpSocket(this))
{
    m_server->setProxy(QNetworkProxy::NoProxy);
    m_upstream->setProxy(m_route.toQt());
}

ProxyRelay::~ProxyRelay() { finish(); }

quint16 ProxyRelay::port() const { return m_server->isListening() ? m_server->serverPort() : 0; }

quint16 ProxyRelay::localPortOf(int descriptor)
{
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    if (descriptor < 0 || ::getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port);
    return 0;
}

QCoro::Task<> ProxyRelay::open()
{
    if (!m_route.viaProxy())
        throw ProxyRelayError("a relay needs a proxy to go through");
    QString failure;
    bool connected = false;
    bool finished = false;
    auto c1 = connect(m_upstream, &QTcpSocket::connected, this, [&] {
        connected = finished = true;
        m_wakeup.notify();
    });
    auto c2 = connect(m_upstream, &QTcpSocket::errorOccurred, this, [&](QAbstractSocket::SocketError) {
        if (failure.isEmpty())
            failure = m_upstream->errorString();
        finished = true;
        m_wakeup.notify();
    });
    m_upstream->connectToHost(m_host, m_port);
    // The wakeup also fires for abort(), so the flags decide whether the wait is over.
    while (!finished && !m_aborted)
        co_await m_wakeup.wait();
    // Both lambdas refer to locals of this coroutine, so they must be disconnected before it
    // returns or throws.
    disconnect(c1);
    disconnect(c2);
    if (m_aborted)
        throw ProxyRelayError("connection aborted");
    if (!connected)
        throw ProxyRelayError(QStringLiteral("the %1 could not open a connection to %2:%3: %4").arg(m_route.forLog(), m_host).arg(m_port).arg(failure).toStdString());
    // Port 0 lets the system pick a free port, which port() then reports.
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        throw ProxyRelayError("cannot listen on the loopback: " + m_server->errorString().toStdString());
    connect(m_server, &QTcpServer::newConnection, this, [this] { takePending(); });
    connect(m_upstream, &QTcpSocket::readyRead, this, [this] { pump(); });
    connect(m_upstream, &QTcpSocket::disconnected, this, [this] { finish(); });
}

void ProxyRelay::acceptFrom(quint16 clientPort)
{
    m_clientPort = clientPort;
    takePending();
}

void ProxyRelay::takePending()
{
    // Until the owner names its socket, connections wait in the queue.
    while (m_clientPort != 0 && m_server->hasPendingConnections()) {
        QTcpSocket* socket = m_server->nextPendingConnection();
        // With m_clientPort 40112, a connection from 40113 is dropped, and so is a second one once
        // m_client is set.
        if (m_client || socket->peerPort() != m_clientPort || !socket->peerAddress().isLoopback()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_client = socket;
        // The accepted socket is the server's child and outlives this close; port() returns 0 from
        // here on.
        m_server->close(); // one connection only
        connect(socket, &QTcpSocket::readyRead, this, [this] { pump(); });
        connect(socket, &QTcpSocket::disconnected, this, [this] { finish(); });
        // The client may have sent data before readyRead was connected, and early upstream bytes
        // are waiting too.
        pump();
    }
}

void ProxyRelay::pump()
{
    if (!m_client) {
        m_early += m_upstream->readAll();
        return;
    }
    // Early bytes go out before newer ones, which keeps the stream in order.
    if (!m_early.isEmpty())
        m_client->write(std::exchange(m_early, {}));
    if (m_upstream->bytesAvailable() > 0)
        m_client->write(m_upstream->readAll());
    if (m_client->bytesAvailable() > 0)
        m_upstream->write(m_client->readAll());
}

void ProxyRelay::finish()
{
    if (m_client) {
        // Signals are cut first, so that closing the sockets below cannot call finish() again.
        m_client->disconnect(this);
        if (m_upstream->bytesAvailable() > 0)
            m_client->write(m_upstream->readAll());
        m_client->disconnectFromHost();
    }
    m_upstream->disconnect(this);
    m_upstream->abort();
    m_server->close();
}

void ProxyRelay::abort()
{
    // Set before the wakeup so that a waiting open() sees it; finish() then removes the upstream
    // handlers that could otherwise have woken it.
    m_aborted = true;
    m_wakeup.notify();
    finish();
}

} // namespace qn
