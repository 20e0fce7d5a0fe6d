#include "core/network/egress_guard.h"

#include "core/env/app_env.h"
#include "core/log/log.h"

#include <QHostInfo>
#include <QPointer>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

namespace qn {

namespace {

using namespace std::chrono_literals;

constexpr qsizetype kMostHeadBytes = 64 * 1024;
constexpr std::chrono::milliseconds kHeadLimit = 30s;
constexpr std::chrono::milliseconds kIdleLimit = 5min;

// Header lines that belong to one hop: the guard speaks its own.
bool hopByHop(const QByteArray& line)
{
    const QByteArray name = line.left(line.indexOf(':')).trimmed().toLower();
    return name == "connection" || name == "keep-alive" || name == "proxy-connection" || name == "proxy-authorization";
}

// The lines of a head without its hop-by-hop lines, each ending in CRLF.
QByteArray endToEndLines(const QList<QByteArray>& lines)
{
    QByteArray out;
    for (const QByteArray& line : lines)
        if (!line.isEmpty() && !hopByHop(line))
            out += line + "\r\n";
    return out;
}

class GuardServer;

// One client connection: its request, then a tunnel (CONNECT) or one forwarded request.
class GuardConnection final : public QObject {
public:
    GuardConnection(QTcpSocket* client, GuardServer* server);

private:
    void onClientData();
    void onUpstreamData();
    void startRequest(const QByteArray& head, QByteArray rest);
    void resolved(QList<QHostAddress> addresses);
    void connectNext();
    void onUpstreamConnected();
    void refuse(int status, const QByteArray& reason, const QString& rule = {});
    void finish();
    void touch() { m_idle.start(); }

    GuardServer* m_server;
    QTcpSocket* m_client;
    QTcpSocket* m_upstream = nullptr;
    QTimer m_idle;
    QByteArray m_head;
    QByteArray m_toUpstream; // what the client sent before the upstream connection stood
    QByteArray m_responseHead;
    QUrl m_target;
    QString m_hostPort;
    QList<QHostAddress> m_addresses;
    QByteArray m_method;
    qint64 m_bodyLeft = -1; // bytes of the answer's body still to come; -1: until the server closes
    bool m_tunnel = false;
    bool m_requestStarted = false;
    bool m_responseHeadDone = false;
    bool m_upstreamConnected = false;
    bool m_finished = false;
};

class GuardServer final : public QTcpServer {
public:
    GuardServer(AddressPolicy policy, EgressGuard::Resolver resolver, EgressGuard* guard)
        : m_policy(std::move(policy))
        , m_resolver(std::move(resolver))
        , m_guard(guard)
    {
        if (!m_resolver) {
            m_resolver = [](const QString& host, QObject* context, std::function<void(QList<QHostAddress>)> done) {
                QHostInfo::lookupHost(host, context, [done = std::move(done)](const QHostInfo& info) {
                    done(info.error() == QHostInfo::NoError ? info.addresses() : QList<QHostAddress>());
                });
            };
        }
    }

    [[nodiscard]] const EgressGuard::Resolver& resolver() const { return m_resolver; }

    [[nodiscard]] const AddressPolicy& policy() const { return m_policy; }
    void setPolicy(AddressPolicy policy) { m_policy = std::move(policy); }
    void reportRefusal(const QString& address, const QString& rule)
    {
        QMetaObject::invokeMethod(m_guard, [guard = m_guard, address, rule] { emit guard->refused(address, rule); }, Qt::QueuedConnection);
    }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto* socket = new QTcpSocket();
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        new GuardConnection(socket, this);
    }

private:
    AddressPolicy m_policy;
    EgressGuard::Resolver m_resolver;
    EgressGuard* m_guard;
};

GuardConnection::GuardConnection(QTcpSocket* client, GuardServer* server)
    : QObject(server)
    , m_server(server)
    , m_client(client)
{
    client->setParent(this);
    m_idle.setSingleShot(true);
    m_idle.setInterval(kHeadLimit);
    connect(&m_idle, &QTimer::timeout, this, [this] { finish(); });
    m_idle.start();
    connect(client, &QTcpSocket::readyRead, this, [this] { onClientData(); });
    connect(client, &QTcpSocket::disconnected, this, [this] { finish(); });
}

void GuardConnection::onClientData()
{
    if (m_finished) {
        m_client->readAll();
        return;
    }
    touch();
    QByteArray data = m_client->readAll();
    if (m_requestStarted) {
        if (m_upstream && m_upstream->state() == QAbstractSocket::ConnectedState && m_toUpstream.isEmpty())
            m_upstream->write(data);
        else
            m_toUpstream += data;
        return;
    }
    m_head += data;
    const qsizetype end = m_head.indexOf("\r\n\r\n");
    if (end < 0) {
        if (m_head.size() > kMostHeadBytes)
            refuse(431, "Request Header Fields Too Large");
        return;
    }
    m_requestStarted = true;
    startRequest(m_head.left(end + 4), m_head.mid(end + 4));
}

void GuardConnection::startRequest(const QByteArray& head, QByteArray rest)
{
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    if (requestLine.size() != 3) {
        refuse(400, "Bad Request");
        return;
    }
    const QByteArray& method = requestLine[0];
    m_method = method;
    const QByteArray& target = requestLine[1];
    QList<QByteArray> headerLines;
    for (qsizetype i = 1; i < lines.size(); ++i)
        headerLines << lines[i].trimmed();
    if (method == "CONNECT") {
        // "host:port": what an https page, a WebSocket or a TCP relay asks to reach.
        m_tunnel = true;
        m_target = QUrl(QStringLiteral("https://") + QString::fromLatin1(target));
        if (!m_target.isValid() || m_target.port() <= 0 || !m_target.path().isEmpty()) {
            refuse(400, "Bad Request");
            return;
        }
        m_toUpstream = rest;
    } else {
        // An absolute address ("http://host/path"): one request, forwarded in origin form.
        m_target = QUrl(QString::fromLatin1(target));
        if (!target.startsWith("http://") || !m_target.isValid()) {
            refuse(400, "Bad Request");
            return;
        }
        const qsizetype authorityEnd = [&target] {
            qsizetype i = 7;
            while (i < target.size() && target[i] != '/' && target[i] != '?' && target[i] != '#')
                ++i;
            return i;
        }();
        QByteArray originForm = target.mid(authorityEnd);
        if (originForm.isEmpty() || originForm.startsWith('?'))
            originForm.prepend('/');
        m_toUpstream = method + ' ' + originForm + ' ' + requestLine[2] + "\r\n" + endToEndLines(headerLines) + "Connection: close\r\n\r\n" + rest;
    }
    const QString host = AddressPolicy::canonicalHost(m_target);
    m_hostPort = host + QLatin1Char(':') + QString::number(m_target.port(80));
    if (const AddressPolicy::Refusal refusal = m_server->policy().check(m_target, AddressPolicy::Use::subresource)) {
        refuse(403, "Forbidden", *refusal);
        return;
    }
    const QHostAddress literal(host);
    if (!literal.isNull()) {
        m_addresses = {literal};
        connectNext();
        return;
    }
    m_server->resolver()(host, this, [this](QList<QHostAddress> addresses) { resolved(std::move(addresses)); });
}

void GuardConnection::resolved(QList<QHostAddress> addresses)
{
    if (m_finished)
        return;
    if (addresses.isEmpty()) {
        refuse(502, "Bad Gateway");
        return;
    }
    // Every address the name stands for must be one a page may reach: the guard connects to an
    // address it has checked, so a name that resolves otherwise a moment later changes nothing.
    for (const QHostAddress& address : std::as_const(addresses)) {
        if (const AddressPolicy::Refusal refusal = m_server->policy().checkResolved(m_target, address)) {
            refuse(403, "Forbidden", *refusal);
            return;
        }
    }
    m_addresses = std::move(addresses);
    connectNext();
}

void GuardConnection::connectNext()
{
    if (m_addresses.isEmpty()) {
        refuse(502, "Bad Gateway");
        return;
    }
    if (m_upstream)
        m_upstream->deleteLater();
    m_upstream = new QTcpSocket(this);
    connect(m_upstream, &QTcpSocket::connected, this, [this] { onUpstreamConnected(); });
    connect(m_upstream, &QTcpSocket::readyRead, this, [this] { onUpstreamData(); });
    connect(m_upstream, &QTcpSocket::errorOccurred, this, [this, upstream = m_upstream](QAbstractSocket::SocketError) {
        // Once connected, the end of the connection ends this one (disconnected); before, the
        // name's next address is tried.
        if (upstream != m_upstream || m_finished || m_upstreamConnected)
            return;
        if (m_addresses.isEmpty())
            refuse(502, "Bad Gateway");
        else
            connectNext();
    });
    connect(m_upstream, &QTcpSocket::disconnected, this, [this] { finish(); });
    m_upstream->connectToHost(m_addresses.takeFirst(), static_cast<quint16>(m_target.port(80)));
}

void GuardConnection::onUpstreamConnected()
{
    m_upstreamConnected = true;
    touch();
    m_idle.setInterval(kIdleLimit);
    m_idle.start();
    if (m_tunnel)
        m_client->write("HTTP/1.1 200 Connection established\r\n\r\n");
    if (!m_toUpstream.isEmpty())
        m_upstream->write(std::exchange(m_toUpstream, {}));
}

void GuardConnection::onUpstreamData()
{
    touch();
    QByteArray data = m_upstream->readAll();
    if (m_tunnel || m_responseHeadDone) {
        m_client->write(data);
        if (!m_tunnel && m_bodyLeft > 0 && (m_bodyLeft -= data.size()) <= 0)
            finish();
        return;
    }
    // The answer's head speaks for this hop: the connection ends with the answer.
    m_responseHead += data;
    while (!m_responseHeadDone) {
        const qsizetype end = m_responseHead.indexOf("\r\n\r\n");
        if (end < 0) {
            if (m_responseHead.size() > kMostHeadBytes)
                finish();
            return;
        }
        const QList<QByteArray> lines = m_responseHead.left(end).split('\n');
        QList<QByteArray> headerLines;
        for (qsizetype i = 1; i < lines.size(); ++i)
            headerLines << lines[i].trimmed();
        const QByteArray statusLine = lines.first().trimmed();
        const int status = statusLine.mid(9, 3).toInt();
        const bool interim = status >= 100 && status < 200; // another head follows
        m_client->write(statusLine + "\r\n" + endToEndLines(headerLines) + (interim ? "" : "Connection: close\r\nProxy-Connection: close\r\n") + "\r\n");
        m_responseHead = m_responseHead.mid(end + 4);
        m_responseHeadDone = !interim;
        if (m_responseHeadDone) {
            // Where the answer's length is known, the connection ends with it, also when the
            // server would keep its own open.
            m_bodyLeft = -1;
            for (const QByteArray& line : std::as_const(headerLines))
                if (line.toLower().startsWith("content-length:"))
                    m_bodyLeft = line.mid(15).trimmed().toLongLong();
            if (status == 204 || status == 304 || m_method == "HEAD")
                m_bodyLeft = 0;
        }
    }
    if (!m_responseHead.isEmpty()) {
        data = std::exchange(m_responseHead, {});
        m_client->write(data);
        if (m_bodyLeft > 0)
            m_bodyLeft -= data.size();
    }
    if (m_bodyLeft == 0 || (m_bodyLeft < 0 && m_bodyLeft != -1))
        finish();
}

void GuardConnection::refuse(int status, const QByteArray& reason, const QString& rule)
{
    const QByteArray body = rule.isEmpty() ? QByteArray(reason + "\n") : QByteArray("refused by the node's address policy: " + rule.toUtf8() + "\n");
    m_client->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\nContent-Type: text/plain\r\nContent-Length: "
                    + QByteArray::number(body.size()) + "\r\nConnection: close\r\nProxy-Connection: close\r\n\r\n" + body);
    if (!rule.isEmpty())
        m_server->reportRefusal(m_hostPort, rule);
    finish();
}

void GuardConnection::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    m_idle.stop();
    // What was read is delivered before the client's side closes.
    if (m_upstream && m_upstream->bytesAvailable() > 0 && (m_tunnel || m_responseHeadDone))
        m_client->write(m_upstream->readAll());
    if (m_upstream) {
        m_upstream->disconnect(this);
        m_upstream->abort();
    }
    if (m_client->state() == QAbstractSocket::UnconnectedState) {
        deleteLater();
        return;
    }
    // Gone once what is queued for the client has been written (or after a while, whatever happens).
    connect(m_client, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    QTimer::singleShot(30s, this, &QObject::deleteLater);
    m_client->disconnectFromHost();
}

} // namespace

EgressGuard& EgressGuard::instance()
{
    static EgressGuard* guard = new EgressGuard(AddressPolicy::forEngine());
    return *guard;
}

EgressGuard::EgressGuard(AddressPolicy policy, Resolver resolver)
{
    m_thread = new QThread();
    m_thread->setObjectName(QStringLiteral("egress guard"));
    auto* server = new GuardServer(std::move(policy), std::move(resolver), this);
    server->moveToThread(m_thread);
    m_server = server;
    QObject::connect(m_thread, &QThread::finished, server, &QObject::deleteLater);
    m_thread->start();
    QMetaObject::invokeMethod(
        server, [server, this] { m_port = server->listen(QHostAddress::LocalHost, 0) ? server->serverPort() : 0; }, Qt::BlockingQueuedConnection);
    if (m_port == 0)
        Log::error(QStringLiteral("The web engine's connection guard cannot listen on the loopback: web pages will not load"));
    // One line per refused address and rule: a page may try the same thing many times.
    connect(this, &EgressGuard::refused, this, [seen = QSet<QString>()](const QString& address, const QString& rule) mutable {
        const QString line = QStringLiteral("Web engine: a connection to %1 was refused (%2)").arg(address, rule);
        if (seen.size() < 100 && !seen.contains(line)) {
            seen.insert(line);
            Log::error(line);
        }
    });
}

EgressGuard::~EgressGuard()
{
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
}

QStringList EgressGuard::engineSwitches() const
{
    // "<-loopback>" takes the loopback off the engine's built-in exceptions: it, too, goes through the guard.
    return {QStringLiteral("--proxy-server=http://127.0.0.1:%1").arg(m_port), QStringLiteral("--proxy-bypass-list=<-loopback>"),
            QStringLiteral("--force-webrtc-ip-handling-policy=disable_non_proxied_udp")};
}

void EgressGuard::setPolicy(AddressPolicy policy)
{
    auto* server = static_cast<GuardServer*>(m_server);
    QMetaObject::invokeMethod(
        server, [server, p = std::move(policy)]() mutable { server->setPolicy(std::move(p)); }, Qt::BlockingQueuedConnection);
}

} // namespace qn
