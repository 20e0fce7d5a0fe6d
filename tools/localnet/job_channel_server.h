#pragma once

#include "backend_state.h"

#include <QList>
#include <QObject>
#include <QHash>
#include <QStringList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocketServer>

#include <algorithm>

class QWebSocket;

namespace localnet {

// The WebSocket job channel. As strict servers do, it answers 400 to a handshake whose request
// target is not in origin form (it must start with "/"). A connection must ask for
// "?principalId=Bearer <id>" of a known user (with auto-registration, any principal becomes one);
// any other is closed at once with a policy-violation code.
class JobChannelServer final : public QObject {
    Q_OBJECT
public:
    explicit JobChannelServer(BackendState& state, QObject* parent = nullptr);

    bool listen(quint16 port);
    [[nodiscard]] quint16 port() const { return m_port; }

    void broadcast(const QString& text);
    // Sends a "TWITTER_SCRAPE" job to every registered connection; a correct result earns `reward`.
    QString sendJob(Json job, double reward);
    // Sends a job every `seconds` (0: never), of every kind in turn.
    void scheduleJobs(int seconds, const QString& xWebOrigin);
    void closeAll();
    // Refusing: the port stops listening (connections are refused) until allowed again.
    void setRefusing(bool refusing);
    // Silent: connections are accepted and their handshakes never answered.
    void setSilent(bool silent);
    // Closing on open: each connection is closed right after its handshake.
    void setClosingOnOpen(bool closing) { m_closeOnOpen = closing; }
    // Auto-registration: an unknown principal is a new user, as on the REST API (a node that
    // started before localnet has made no REST call that localnet saw).
    void setAutoRegister(bool autoRegister) { m_autoRegister = autoRegister; }
    // A black hole: the open connections stay open, but nothing they send is read or answered
    // (pongs included), as when the other end has gone away without a word. Frames pushed with
    // broadcast() still go out.
    void blackHole();
    [[nodiscard]] const QStringList& received() const { return m_received; }
    // Connections open now, and those that have registered.
    [[nodiscard]] int openConnections() const { return static_cast<int>(m_clients.size()); }
    [[nodiscard]] int registeredConnections() const { return static_cast<int>(m_registered.size()); }
    // Connections whose handshake is held unanswered (silent).
    // The connections held unanswered that their clients have not closed.
    [[nodiscard]] int heldConnections() const
    {
        return static_cast<int>(std::ranges::count_if(m_held, [](const QTcpSocket* s) { return s->state() == QAbstractSocket::ConnectedState; }));
    }

private:
    void onTcpConnection(QTcpSocket* socket);
    void onConnection();
    void onMessage(QWebSocket* socket, const QString& text);

    struct Client {
        QString principal;
        QString clientId;
    };
    QHash<QWebSocket*, Client> m_registered;
    QHash<QString, double> m_openJobs; // job id → reward
    int m_nextClient = 1;
    int m_nextJob = 1;
    QTimer* m_schedule = nullptr;
    int m_scheduled = 0;

    BackendState& m_state;
    QTcpServer m_front; // reads each handshake's request line before the WebSocket server sees it
    QWebSocketServer m_server;
    QList<QTcpSocket*> m_held; // silent handshakes
    QList<QPointer<QTcpSocket>> m_handedOver; // the sockets under the WebSocket connections
    bool m_silent = false;
    bool m_autoRegister = false;
    bool m_closeOnOpen = false;
    quint16 m_port = 0;
    QList<QWebSocket*> m_clients;
    QStringList m_received;
};

} // namespace localnet
