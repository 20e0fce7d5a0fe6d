#include "job_channel_server.h"

#include <QUrlQuery>
#include <QWebSocket>

#include <cstdio>

namespace localnet {

JobChannelServer::JobChannelServer(BackendState& state, QObject* parent)
    : QObject(parent)
    , m_state(state)
    , m_server(QStringLiteral("localnet job channel"), QWebSocketServer::NonSecureMode)
{
    connect(&m_server, &QWebSocketServer::newConnection, this, &JobChannelServer::onConnection);
}

bool JobChannelServer::listen(quint16 port)
{
    if (!m_server.listen(QHostAddress::LocalHost, port))
        return false;
    m_port = m_server.serverPort();
    return true;
}

void JobChannelServer::onConnection()
{
    while (QWebSocket* socket = m_server.nextPendingConnection()) {
        const QString bearer = QUrlQuery(socket->requestUrl()).queryItemValue(QStringLiteral("principalId"), QUrl::FullyDecoded);
        const QString principal = bearer.startsWith(QStringLiteral("Bearer ")) ? bearer.mid(7) : QString();
        if (principal.isEmpty() || !m_state.users.contains(principal)) {
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("unknown principal"));
            socket->deleteLater();
            continue;
        }
        m_clients.append(socket);
        connect(socket, &QWebSocket::textMessageReceived, this, [this](const QString& text) { m_received.append(text); });
        connect(socket, &QWebSocket::disconnected, this, [this, socket] {
            m_clients.removeAll(socket);
            socket->deleteLater();
        });
    }
}

void JobChannelServer::broadcast(const QString& text)
{
    for (QWebSocket* socket : std::as_const(m_clients))
        socket->sendTextMessage(text);
}

void JobChannelServer::closeAll()
{
    const auto clients = m_clients;
    for (QWebSocket* socket : clients)
        socket->close(QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("closed by localnet"));
}

void JobChannelServer::setRefusing(bool refusing)
{
    if (refusing && m_server.isListening())
        m_server.close();
    else if (!refusing && !m_server.isListening())
        m_server.listen(QHostAddress::LocalHost, m_port);
}

} // namespace localnet
