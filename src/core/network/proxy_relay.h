#pragma once

#include "core/async/wakeup.h"
#include "core/network/proxy.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>

#include <QCoroTask>

#include <stdexcept>

class QTcpServer;
class QTcpSocket;

namespace qn {

class ProxyRelayError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Carries one connection of this process through a proxy, for a client that cannot be handed a
// proxy itself (libpq): a tunnel to `host:port` through the proxy (the name goes to the proxy,
// nothing is resolved here), and a port on the loopback that the client connects to instead. Only
// the connection from the local port the owner names is taken; any other is closed at once, so no
// other program on the machine can borrow the tunnel.
class ProxyRelay final : public QObject {
    Q_OBJECT
public:
    ProxyRelay(ProxyRoute route, QString host, quint16 port);
    ~ProxyRelay() override;

    // Opens the tunnel and the loopback port. Throws ProxyRelayError (with the proxy's refusal or
    // the reason it could not be reached), also when abort() is called meanwhile.
    QCoro::Task<> open();
    // The loopback port to connect to (0 before open()).
    [[nodiscard]] quint16 port() const;
    // The local port of the client's own socket: only its connection is taken.
    void acceptFrom(quint16 clientPort);
    // Ends the tunnel (a waiting open() throws).
    void abort();

    // The local port of a connected (or connecting) socket descriptor, 0 when it has none.
    [[nodiscard]] static quint16 localPortOf(int descriptor);

private:
    void takePending();
    void pump();
    void finish();

    ProxyRoute m_route;
    QString m_host;
    quint16 m_port;
    QTcpServer* m_server;
    QTcpSocket* m_upstream;
    QPointer<QTcpSocket> m_client;
    QByteArray m_early; // what came through the tunnel before the client did
    quint16 m_clientPort = 0;
    bool m_aborted = false;
    Wakeup m_wakeup;
};

} // namespace qn
