#include "job_channel_server.h"

#include <QTcpSocket>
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
    connect(&m_front, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_front.nextPendingConnection())
            onTcpConnection(socket);
    });
}

bool JobChannelServer::listen(quint16 port)
{
    if (!m_front.listen(QHostAddress::LocalHost, port))
        return false;
    m_port = m_front.serverPort();
    return true;
}

void JobChannelServer::onTcpConnection(QTcpSocket* socket)
{
    if (m_silent) {
        m_held.append(socket); // accepted, never answered
        return;
    }
    // The request line decides: "GET <target> HTTP/1.1", where the target must be in origin form.
    auto check = [this, socket] {
        if (!socket->canReadLine())
            return;
        QObject::disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
        const QList<QByteArray> parts = socket->peek(8192).split('\n').first().trimmed().split(' ');
        if (parts.size() != 3 || !parts[1].startsWith('/')) {
            std::fprintf(stderr, "localnet: job channel: request target \"%s\" is not in origin form (400)\n",
                         parts.size() > 1 ? parts[1].constData() : "");
            socket->write("HTTP/1.1 400 Bad Request\r\nContent-Type: text/plain\r\nContent-Length: 39\r\nConnection: close\r\n\r\n"
                          "request target must start with a slash\n");
            socket->disconnectFromHost();
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            return;
        }
        m_handedOver.removeAll(nullptr);
        m_handedOver.append(socket);
        m_server.handleConnection(socket);
    };
    connect(socket, &QTcpSocket::readyRead, this, check);
    check();
}

void JobChannelServer::setSilent(bool silent)
{
    m_silent = silent;
    if (!silent) {
        for (QTcpSocket* socket : std::as_const(m_held))
            socket->deleteLater();
        m_held.clear();
    }
}

void JobChannelServer::blackHole()
{
    // Whoever reads the sockets (the WebSocket layer) no longer hears of new data.
    for (const QPointer<QTcpSocket>& socket : std::as_const(m_handedOver)) {
        if (socket)
            QObject::disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
    }
    std::fprintf(stderr, "localnet: job channel: %lld connections fall silent\n", static_cast<long long>(m_handedOver.size()));
}

void JobChannelServer::onConnection()
{
    while (QWebSocket* socket = m_server.nextPendingConnection()) {
        const QString bearer = QUrlQuery(socket->requestUrl()).queryItemValue(QStringLiteral("principalId"), QUrl::FullyDecoded);
        const QString principal = bearer.startsWith(QStringLiteral("Bearer ")) ? bearer.mid(7) : QString();
        if (m_autoRegister && !principal.isEmpty() && !m_state.users.contains(principal))
            m_state.users.insert(principal, BackendState::newUser(principal));
        if (principal.isEmpty() || !m_state.users.contains(principal)) {
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("unknown principal"));
            socket->deleteLater();
            continue;
        }
        if (m_closeOnOpen) {
            socket->close(QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("closed by localnet on open"));
            socket->deleteLater();
            continue;
        }
        m_clients.append(socket);
        connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString& text) { onMessage(socket, text); });
        connect(socket, &QWebSocket::disconnected, this, [this, socket] {
            m_clients.removeAll(socket);
            if (const auto client = m_registered.constFind(socket); client != m_registered.cend())
                m_state.nodeOffline(client->principal);
            m_registered.remove(socket);
            socket->deleteLater();
        });
    }
}

void JobChannelServer::onMessage(QWebSocket* socket, const QString& text)
{
    m_received.append(text);
    const QByteArray utf8 = text.toUtf8();
    const Json message = Json::parse(utf8.constBegin(), utf8.constEnd(), nullptr, false);
    if (!message.is_object())
        return;
    const std::string kind = message.value("text", std::string());
    if (kind.empty() && message.contains("principal_id")) {
        // Registration: confirm with a client id of this connection.
        Client client{QString::fromStdString(message.value("principal_id", std::string())), QStringLiteral("client-%1").arg(m_nextClient++)};
        // A registered node is up: its user's uptime counts from now until the connection ends.
        if (const auto before = m_registered.constFind(socket); before != m_registered.cend())
            m_state.nodeOffline(before->principal);
        m_state.nodeOnline(client.principal);
        m_registered.insert(socket, client);
        const Json reply = {{"success", true}, {"message", "Registration successful"}, {"clientId", client.clientId.toStdString()}};
        socket->sendTextMessage(QString::fromStdString(reply.dump()));
    } else if (kind == "INTERNET_SPEED_TEST") {
        socket->sendTextMessage(QStringLiteral(R"({"message":"SpeedTestComplete","status":"ok"})"));
    } else if (kind == "TWITTER_SCRAPE_RESULT") {
        // A result counts when it names an open job and this connection's client id and principal.
        const QString jobId = QString::fromStdString(message.value("job_id", std::string()));
        const auto client = m_registered.constFind(socket);
        const bool valid = m_openJobs.contains(jobId) && client != m_registered.cend()
            && message.value("client_id", std::string()) == client->clientId.toStdString()
            && message.value("user_principal_id", std::string()) == client->principal.toStdString();
        if (!valid)
            return;
        const double reward = m_openJobs.take(jobId);
        if (m_state.users.contains(client->principal))
            BackendState::creditJob(m_state.users[client->principal], jobId, reward);
        const Json complete = {{"function", "JobComplete"}, {"jobId", jobId.toStdString()}, {"reward", reward}};
        socket->sendTextMessage(QString::fromStdString(complete.dump()));
    }
}

QString JobChannelServer::sendJob(Json job, double reward)
{
    if (!job.contains("job_id"))
        job["job_id"] = QStringLiteral("job-%1").arg(m_nextJob++).toStdString();
    job["function"] = "TWITTER_SCRAPE";
    const QString jobId = QString::fromStdString(job["job_id"].is_string() ? job["job_id"].get<std::string>() : job["job_id"].dump());
    m_openJobs.insert(jobId, reward);
    for (auto it = m_registered.cbegin(); it != m_registered.cend(); ++it)
        it.key()->sendTextMessage(QString::fromStdString(job.dump()));
    return jobId;
}

void JobChannelServer::scheduleJobs(int seconds, const QString& xWebOrigin)
{
    delete m_schedule;
    m_schedule = nullptr;
    if (seconds <= 0)
        return;
    m_schedule = new QTimer(this);
    // Every kind of job in turn, on the X-like pages: a profile, a post with its replies, a follow
    // list, and a page's HTML.
    connect(m_schedule, &QTimer::timeout, this, [this, xWebOrigin] {
        if (m_registered.isEmpty())
            return;
        const std::string origin = xWebOrigin.toStdString();
        const Json jobs[] = {
            {{"type", "TWITTER_PROFILE"}, {"url", origin + "/quenlo_demo?posts=30&shown=12&more=6"}, {"post_count", 10}},
            {{"type", "TWITTER_POST"}, {"url", origin + "/quenlo_demo/status/4242?replies=6&hidden=2&spam=1"}, {"replies_count", 10}},
            {{"type", "TWITTER_FOLLOW_LIST"}, {"url", origin + "/quenlo_demo/following?cells=60"}, {"post_count", 30}},
            {{"type", "HTML"}, {"url", origin + "/plain"}},
        };
        sendJob(jobs[m_scheduled++ % std::size(jobs)], 0.5);
    });
    m_schedule->start(seconds * 1000);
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
    if (refusing && m_front.isListening())
        m_front.close();
    else if (!refusing && !m_front.isListening())
        m_front.listen(QHostAddress::LocalHost, m_port);
}

} // namespace localnet
