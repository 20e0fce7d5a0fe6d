#pragma once

#include "backend_state.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QWebSocketServer>

class QWebSocket;

namespace localnet {

// The WebSocket job channel. A connection must ask for "?principalId=Bearer <id>" of a known user;
// any other is closed at once with a policy-violation code.
class JobChannelServer final : public QObject {
    Q_OBJECT
public:
    explicit JobChannelServer(BackendState& state, QObject* parent = nullptr);

    bool listen(quint16 port);
    [[nodiscard]] quint16 port() const { return m_port; }

    void broadcast(const QString& text);
    void closeAll();
    // Refusing: the port stops listening (connections are refused) until allowed again.
    void setRefusing(bool refusing);
    [[nodiscard]] const QStringList& received() const { return m_received; }

private:
    void onConnection();

    BackendState& m_state;
    QWebSocketServer m_server;
    quint16 m_port = 0;
    QList<QWebSocket*> m_clients;
    QStringList m_received;
};

} // namespace localnet
