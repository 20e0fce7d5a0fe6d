#include "core/network/egress_guard.h"

#include "core/log/log.h"
#include "core/network/guard_request.h"
#include "core/network/host_lookup.h"
#include "core/network/proxy_config.h"
#include "core/network/socket_peer.h"
#include "core/shutdown.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>

#include <sys/socket.h>

namespace qn {

namespace {

using namespace std::chrono_literals;

// What each socket reads ahead from the system at most: the rest waits in the system's buffers,
// which then tell the sender to wait.
constexpr qint64 kReadAhead = 64 * 1024;

// How long a closed connection may take to hand the client what was queued for it, at the most,
// whatever it does.
constexpr std::chrono::milliseconds kLingerLimit = 30s;

class GuardServer;

ProxyPlan noProxy()
{
    ProxySettings none;
    none.mode = ProxyMode::none;
    return ProxyPlan(none, EnvironmentProxies());
}

// One client connection: its request head, the server it asks for (name looked up, each address
// tried in turn), then a tunnel (CONNECT) or one forwarded request and its answer.
class GuardConnection final : public QObject {
public:
    GuardConnection(QTcpSocket* client, GuardServer* server);
    ~GuardConnection() override;

    // Ends what ran past its time.
    void checkTime(qint64 now);

private:
    enum class Phase { head, connecting, relaying, closing };

    void onClientData();
    void startRequest(const QByteArray& head, const QByteArray& rest);
    void resolved(QList<QHostAddress> addresses);
    // The one step that reaches out: a connection to the server at `m_addresses`' next address,
    // or through the proxy of `m_route`.
    void connectUpstream();
    void connectThroughProxy();
    void onUpstreamConnected();
    // Moves what one side has read to the other while that one has room (back-pressure: what is
    // not read stays in the system's buffers, and the sender waits).
    void pumpToUpstream();
    void pumpToClient();
    // Hands the client what the server answered: the head speaks for this hop, the body passes.
    void forwardAnswer(QByteArray data);
    void writeToClient(const QByteArray& data);
    void refuse(int status, const QByteArray& reason, const QString& rule = {});
    // Ends the connection: what the server sent is handed over (unless not `handOver`), and the
    // client's side closes once it has taken what is queued for it.
    void finish(bool handOver = true);
    // Once the client has taken what is queued for it, its side is closed for writing.
    void endWritingWhenTaken();
    void touch();

    GuardServer* m_server;
    QTcpSocket* m_client;
    QTcpSocket* m_upstream = nullptr;
    Phase m_phase = Phase::head;
    QByteArray m_head;
    QByteArray m_toUpstream; // the forwarded head and what came after it, before the server answered the connection
    QByteArray m_answerHead;
    QUrl m_target;
    QString m_hostPort;
    QList<QHostAddress> m_addresses;
    ProxyRoute m_route; // how the server is reached: direct (at m_addresses), or through this proxy
    QByteArray m_method;
    qint64 m_bodyLeft = -1; // bytes of the answer's body still to come; -1: until the server closes
    bool m_tunnel = false;
    bool m_answerHeadDone = false;
    bool m_writingEnded = false;
    qint64 m_headDeadline = 0;
    qint64 m_connectDeadline = 0;
    qint64 m_attemptDeadline = 0;
    qint64 m_idleDeadline = 0;
    qint64 m_lingerDeadline = 0;
};

class GuardServer final : public QTcpServer {
public:
    GuardServer(AddressPolicy policy, EgressGuard::Resolver resolver, EgressGuard::Limits limits, EgressGuard::SteadyClock clock,
                EgressGuard* guard, std::atomic<int>* open, std::atomic<qint64>* mostQueued)
        : m_policy(std::move(policy))
        , m_limits(limits)
        , m_clock(std::move(clock))
        , m_guard(guard)
        , m_open(open)
        , m_mostQueued(mostQueued)
    {
        setResolver(std::move(resolver));
        if (!m_clock) {
            m_clock = [timer = std::make_shared<QElapsedTimer>()] {
                if (!timer->isValid())
                    timer->start();
                return timer->elapsed();
            };
        }
    }

    // Starts the look at the clock (on the guard's thread).
    void startChecks()
    {
        auto* check = new QTimer(this);
        check->setInterval(m_limits.checkEvery);
        connect(check, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock();
            for (const QPointer<GuardConnection>& connection : QList<QPointer<GuardConnection>>(m_connections.values()))
                if (connection)
                    connection->checkTime(now);
        });
        check->start();
    }

    [[nodiscard]] const EgressGuard::Resolver& resolver() const { return m_resolver; }
    void setResolver(EgressGuard::Resolver resolver)
    {
        m_resolver = std::move(resolver);
        if (!m_resolver) {
            // Not Qt's lookups: one still waiting for the resolver would hold up the program's end.
            m_resolver = [](const QString& host, QObject* context, std::function<void(QList<QHostAddress>)> done) {
                HostLookup::start(host, context, std::move(done));
            };
        }
    }
    [[nodiscard]] const AddressPolicy& policy() const { return m_policy; }
    void setPolicy(AddressPolicy policy) { m_policy = std::move(policy); }
    [[nodiscard]] const ProxyPlan& proxy() const { return *m_proxy; }
    void setProxy(std::shared_ptr<const ProxyPlan> plan) { m_proxy = std::move(plan); }
    [[nodiscard]] const EgressGuard::Limits& limits() const { return m_limits; }
    [[nodiscard]] qint64 now() const { return m_clock(); }

    void reportRefusal(const QString& address, const QString& rule)
    {
        QMetaObject::invokeMethod(m_guard, [guard = m_guard, address, rule] { emit guard->refused(address, rule); }, Qt::QueuedConnection);
    }
    void queued(qint64 bytes)
    {
        qint64 most = m_mostQueued->load();
        while (bytes > most && !m_mostQueued->compare_exchange_weak(most, bytes)) {
        }
    }
    void ended(GuardConnection* connection)
    {
        if (m_ending)
            return;
        m_connections.remove(connection);
        m_open->store(static_cast<int>(m_connections.size()));
        if (m_connections.size() < m_limits.mostConnections)
            resumeAccepting();
    }

    ~GuardServer() override
    {
        // The connections go first, while the server they tell of their end still is one.
        const QList<GuardConnection*> connections = m_connections.keys();
        m_connections.clear();
        m_ending = true;
        qDeleteAll(connections);
    }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto* socket = new QTcpSocket();
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        // The engine's network service runs in this process: anyone else is no client of the guard.
        const SocketPeer peer = SocketPeer::of(descriptor);
        if (peer.kind == SocketPeer::Kind::gone) {
            socket->abort();
            delete socket;
            return;
        }
        if (peer.kind == SocketPeer::Kind::otherProcess) {
            socket->abort();
            delete socket;
            QMetaObject::invokeMethod(m_guard, [guard = m_guard, uid = peer.uid] { emit guard->refusedProgram(uid); }, Qt::QueuedConnection);
            return;
        }
        if (peer.kind == SocketPeer::Kind::unknown && !std::exchange(m_toldUnknown, true)) {
            QMetaObject::invokeMethod(
                m_guard,
                [] { Log::warning(QStringLiteral("The web engine's connection guard cannot tell which program connects to it here: it serves every local program")); },
                Qt::QueuedConnection);
        }
        socket->setReadBufferSize(kReadAhead);
        auto* connection = new GuardConnection(socket, this);
        m_connections.insert(connection, connection);
        m_open->store(static_cast<int>(m_connections.size()));
        // Beyond the limit the system queues them (a burst it queued already is still taken).
        if (m_connections.size() >= m_limits.mostConnections)
            pauseAccepting();
    }

private:
    AddressPolicy m_policy;
    std::shared_ptr<const ProxyPlan> m_proxy = std::make_shared<const ProxyPlan>(noProxy());
    EgressGuard::Resolver m_resolver;
    EgressGuard::Limits m_limits;
    EgressGuard::SteadyClock m_clock;
    EgressGuard* m_guard;
    std::atomic<int>* m_open;
    std::atomic<qint64>* m_mostQueued;
    QHash<GuardConnection*, QPointer<GuardConnection>> m_connections;
    bool m_toldUnknown = false;
    bool m_ending = false;
};

GuardConnection::GuardConnection(QTcpSocket* client, GuardServer* server)
    : QObject(server)
    , m_server(server)
    , m_client(client)
{
    client->setParent(this);
    m_headDeadline = server->now() + server->limits().headLimit.count();
    connect(client, &QTcpSocket::readyRead, this, [this] { onClientData(); });
    connect(client, &QTcpSocket::bytesWritten, this, [this] {
        touch();
        if (m_phase == Phase::closing)
            endWritingWhenTaken();
        else
            pumpToClient();
    });
    connect(client, &QTcpSocket::disconnected, this, [this] {
        if (m_phase == Phase::closing)
            deleteLater();
        else
            finish();
    });
}

GuardConnection::~GuardConnection() { m_server->ended(this); }

void GuardConnection::touch() { m_idleDeadline = m_server->now() + m_server->limits().idleLimit.count(); }

void GuardConnection::checkTime(qint64 now)
{
    switch (m_phase) {
    case Phase::head:
        if (now >= m_headDeadline)
            refuse(408, "Request Timeout");
        break;
    case Phase::connecting:
        if (now >= m_connectDeadline)
            refuse(504, "Gateway Timeout");
        else if (m_upstream && now >= m_attemptDeadline)
            connectUpstream(); // this address does not answer: the next one
        break;
    case Phase::relaying:
        if (now >= m_idleDeadline)
            finish();
        break;
    case Phase::closing:
        if (now >= m_idleDeadline || now >= m_lingerDeadline) {
            m_client->abort();
            deleteLater();
        }
        break;
    }
}

void GuardConnection::onClientData()
{
    if (m_phase == Phase::closing) {
        m_client->readAll();
        return;
    }
    if (m_phase == Phase::relaying) {
        pumpToUpstream();
        return;
    }
    if (m_phase != Phase::head)
        return; // read once the server is connected: until then it waits in the system's buffers
    m_head += m_client->readAll();
    const HeadEnd end = HeadEnd::in(m_head, m_server->limits().mostHeadBytes);
    if (end.state == HeadEnd::State::tooLarge)
        refuse(431, "Request Header Fields Too Large");
    if (end.state != HeadEnd::State::complete)
        return;
    m_phase = Phase::connecting;
    m_connectDeadline = m_server->now() + m_server->limits().connectLimit.count();
    startRequest(m_head.left(end.size), m_head.mid(end.size));
    m_head.clear();
}

void GuardConnection::startRequest(const QByteArray& head, const QByteArray& rest)
{
    const std::expected<GuardRequest, GuardAnswer> request = GuardRequest::parse(head);
    if (!request) {
        refuse(request.error().status, request.error().reason);
        return;
    }
    m_tunnel = request->tunnel;
    m_method = request->method;
    m_target = request->target;
    m_toUpstream = request->upstreamHead + rest;
    const QString host = AddressPolicy::canonicalHost(m_target);
    m_hostPort = host + QLatin1Char(':') + QString::number(m_target.port(80));
    if (const AddressPolicy::Refusal refusal = m_server->policy().check(m_target, AddressPolicy::Use::subresource)) {
        refuse(403, "Forbidden", *refusal);
        return;
    }
    // The proxy rules of this moment decide how the checked server is reached.
    m_route = m_server->proxy().routeFor(m_tunnel ? QStringLiteral("https") : QStringLiteral("http"), host, m_target.port(80));
    if (m_route.kind == ProxyRoute::Kind::unusable) {
        refuse(502, "Bad Gateway", QStringLiteral("no usable proxy: ") + m_route.problem);
        return;
    }
    const QHostAddress literal(host);
    if (!literal.isNull()) {
        m_addresses = {literal};
        connectUpstream();
        return;
    }
    m_server->resolver()(host, this, [this](QList<QHostAddress> addresses) { resolved(std::move(addresses)); });
}

void GuardConnection::resolved(QList<QHostAddress> addresses)
{
    if (m_phase != Phase::connecting)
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
    // The families taken in turn, so that one whose addresses do not answer costs one attempt at a time.
    QList<QHostAddress> v6;
    QList<QHostAddress> other;
    for (const QHostAddress& address : std::as_const(addresses))
        (address.protocol() == QAbstractSocket::IPv6Protocol ? v6 : other).append(address);
    QList<QHostAddress>& first = addresses.first().protocol() == QAbstractSocket::IPv6Protocol ? v6 : other;
    QList<QHostAddress>& second = &first == &v6 ? other : v6;
    for (qsizetype i = 0; i < std::max(first.size(), second.size()); ++i) {
        if (i < first.size())
            m_addresses.append(first[i]);
        if (i < second.size())
            m_addresses.append(second[i]);
    }
    connectUpstream();
}

void GuardConnection::connectUpstream()
{
    if (m_upstream) {
        m_upstream->disconnect(this);
        m_upstream->abort();
        m_upstream->deleteLater();
        m_upstream = nullptr;
    }
    if (m_addresses.isEmpty()) {
        refuse(502, "Bad Gateway");
        return;
    }
    if (m_route.viaProxy()) {
        connectThroughProxy();
        return;
    }
    m_upstream = new QTcpSocket(this);
    m_upstream->setProxy(QNetworkProxy::NoProxy);
    m_upstream->setReadBufferSize(kReadAhead);
    m_attemptDeadline = std::min(m_server->now() + m_server->limits().connectAttempt.count(), m_connectDeadline);
    connect(m_upstream, &QTcpSocket::connected, this, [this] { onUpstreamConnected(); });
    connect(m_upstream, &QTcpSocket::readyRead, this, [this] { pumpToClient(); });
    connect(m_upstream, &QTcpSocket::bytesWritten, this, [this] {
        touch();
        pumpToUpstream();
    });
    connect(m_upstream, &QTcpSocket::errorOccurred, this, [this, upstream = m_upstream](QAbstractSocket::SocketError) {
        // Once connected, the end of the connection ends this one (disconnected); before, the
        // name's next address is tried.
        if (upstream == m_upstream && m_phase == Phase::connecting)
            connectUpstream();
    });
    connect(m_upstream, &QTcpSocket::disconnected, this, [this] {
        if (m_phase == Phase::relaying)
            finish();
    });
    m_upstream->connectToHost(m_addresses.takeFirst(), static_cast<quint16>(m_target.port(80)));
}

void GuardConnection::connectThroughProxy()
{
    // The addresses were checked; the proxy gets the name (or the literal address), once.
    m_addresses.clear();
    m_upstream = new QTcpSocket(this);
    m_upstream->setReadBufferSize(kReadAhead);
    m_attemptDeadline = m_connectDeadline;
    const bool forward = m_route.kind == ProxyRoute::Kind::http && !m_tunnel;
    if (forward) {
        // A plain request goes to an HTTP proxy in absolute form (many open tunnels to 443 only).
        m_upstream->setProxy(QNetworkProxy::NoProxy);
        m_toUpstream = GuardRequest::toAbsoluteForm(m_toUpstream, m_target, m_route.user, m_route.password);
    } else {
        m_upstream->setProxy(m_route.toQt());
    }
    connect(m_upstream, &QTcpSocket::connected, this, [this] { onUpstreamConnected(); });
    connect(m_upstream, &QTcpSocket::readyRead, this, [this] { pumpToClient(); });
    connect(m_upstream, &QTcpSocket::bytesWritten, this, [this] {
        touch();
        pumpToUpstream();
    });
    connect(m_upstream, &QTcpSocket::errorOccurred, this, [this, upstream = m_upstream](QAbstractSocket::SocketError) {
        if (upstream == m_upstream && m_phase == Phase::connecting)
            refuse(502, "Bad Gateway", QStringLiteral("the %1 failed: %2").arg(m_route.forLog(), upstream->errorString()));
    });
    connect(m_upstream, &QTcpSocket::disconnected, this, [this] {
        if (m_phase == Phase::relaying)
            finish();
    });
    if (forward)
        m_upstream->connectToHost(m_route.host, m_route.port);
    else
        m_upstream->connectToHost(AddressPolicy::canonicalHost(m_target), static_cast<quint16>(m_target.port(80)));
}

void GuardConnection::onUpstreamConnected()
{
    m_phase = Phase::relaying;
    touch();
    if (m_tunnel)
        writeToClient("HTTP/1.1 200 Connection established\r\n\r\n");
    if (!m_toUpstream.isEmpty())
        m_upstream->write(std::exchange(m_toUpstream, {}));
    pumpToUpstream();
}

void GuardConnection::pumpToUpstream()
{
    if (m_phase != Phase::relaying)
        return;
    const qint64 most = m_server->limits().mostQueued;
    while (m_client->bytesAvailable() > 0 && m_upstream->bytesToWrite() < most) {
        // Everything the socket read ahead (at most kReadAhead): reading it lets it read on.
        m_upstream->write(m_client->readAll());
        m_server->queued(m_upstream->bytesToWrite());
        touch();
    }
}

void GuardConnection::pumpToClient()
{
    if (m_phase != Phase::relaying)
        return;
    const qint64 most = m_server->limits().mostQueued;
    while (m_phase == Phase::relaying && m_upstream->bytesAvailable() > 0 && m_client->bytesToWrite() < most) {
        touch();
        if (m_tunnel)
            writeToClient(m_upstream->readAll());
        else
            forwardAnswer(m_upstream->readAll());
    }
}

void GuardConnection::writeToClient(const QByteArray& data)
{
    m_client->write(data);
    m_server->queued(m_client->bytesToWrite());
}

void GuardConnection::forwardAnswer(QByteArray data)
{
    if (!m_answerHeadDone) {
        m_answerHead += data;
        data.clear();
        while (!m_answerHeadDone) {
            const HeadEnd end = HeadEnd::in(m_answerHead, m_server->limits().mostHeadBytes);
            if (end.state == HeadEnd::State::tooLarge)
                refuse(502, "Bad Gateway");
            if (end.state != HeadEnd::State::complete)
                return;
            qsizetype consumed = 0;
            const auto head = GuardResponse::parse(QByteArrayView(m_answerHead).first(end.size), m_method, &consumed);
            if (!head) { // cannot be: the head is complete
                refuse(502, "Bad Gateway");
                return;
            }
            if (!*head) {
                refuse((*head).error().status, (*head).error().reason);
                return;
            }
            writeToClient((*head)->head);
            m_answerHead.remove(0, consumed);
            m_answerHeadDone = !(*head)->interim;
            m_bodyLeft = (*head)->bodyLength;
        }
        data = std::exchange(m_answerHead, {});
    }
    // Where the answer's length is known, the connection ends with it, also when the server would
    // keep its own open (and whatever it sends beyond it stays with it).
    if (m_bodyLeft >= 0 && data.size() > m_bodyLeft)
        data.truncate(m_bodyLeft);
    if (!data.isEmpty())
        writeToClient(data);
    if (m_bodyLeft >= 0 && (m_bodyLeft -= data.size()) == 0)
        finish();
}

void GuardConnection::refuse(int status, const QByteArray& reason, const QString& rule)
{
    if (m_phase == Phase::closing)
        return;
    // A 502 with a rule: the proxy could not be used or failed; any other rule is the policy's.
    const QByteArray why = status == 502 ? QByteArray("the node's proxy: ") : QByteArray("refused by the node's address policy: ");
    const QByteArray body = rule.isEmpty() ? QByteArray(reason + "\n") : QByteArray(why + rule.toUtf8() + "\n");
    writeToClient("HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\nContent-Type: text/plain\r\nContent-Length: "
                  + QByteArray::number(body.size()) + "\r\nConnection: close\r\nProxy-Connection: close\r\n\r\n" + body);
    if (!rule.isEmpty())
        m_server->reportRefusal(m_hostPort, rule);
    finish(false);
}

void GuardConnection::finish(bool handOver)
{
    if (m_phase == Phase::closing)
        return;
    // What the server sent and was read already is handed over before the client's side closes.
    if (handOver && m_phase == Phase::relaying && m_upstream && m_upstream->bytesAvailable() > 0) {
        if (m_tunnel)
            writeToClient(m_upstream->readAll());
        else
            forwardAnswer(m_upstream->readAll()); // which may end the connection itself
        if (m_phase == Phase::closing)
            return;
    }
    m_phase = Phase::closing;
    if (m_upstream) {
        m_upstream->disconnect(this);
        m_upstream->abort();
    }
    if (m_client->state() == QAbstractSocket::UnconnectedState) {
        deleteLater();
        return;
    }
    // Gone once the client has taken what is queued for it and closed its end; while it takes
    // nothing for the idle limit, or after kLingerLimit, whatever happens.
    touch();
    m_lingerDeadline = m_server->now() + std::max(kLingerLimit, m_server->limits().idleLimit).count();
    endWritingWhenTaken();
}

void GuardConnection::endWritingWhenTaken()
{
    if (m_writingEnded || m_client->bytesToWrite() > 0)
        return;
    // The system sends the end after the bytes it holds. What the client still sends (a body the
    // server never got) is read and dropped until the client closes its end: a socket closed
    // with bytes unread resets the connection, and the client would lose the answer it was given.
    m_writingEnded = true;
    ::shutdown(static_cast<int>(m_client->socketDescriptor()), SHUT_WR);
}

} // namespace

EgressGuard& EgressGuard::instance()
{
    static EgressGuard* guard = [] {
        auto* made = new EgressGuard(AddressPolicy::forEngine());
        // The process's proxy setting, now and whenever it changes.
        made->setProxy(ProxyConfig::current().plan());
        QObject::connect(&ProxyConfig::current(), &ProxyConfig::changed, made, [made] { made->setProxy(ProxyConfig::current().plan()); });
        // Its thread is quit and joined before the application object goes.
        Shutdown::add(Shutdown::threads, QStringLiteral("the web engine's connection guard"), [made]() -> QCoro::Task<> {
            made->stop();
            co_return;
        });
        return made;
    }();
    return *guard;
}

EgressGuard::EgressGuard(AddressPolicy policy, Resolver resolver, Limits limits, SteadyClock clock)
{
    m_thread = new QThread();
    m_thread->setObjectName(QStringLiteral("egress guard"));
    auto* server = new GuardServer(std::move(policy), std::move(resolver), limits, std::move(clock), this, &m_open, &m_mostQueued);
    server->moveToThread(m_thread);
    m_server = server;
    QObject::connect(m_thread, &QThread::finished, server, &QObject::deleteLater);
    m_thread->start();
    QMetaObject::invokeMethod(
        server,
        [server, this] {
            server->setListenBacklogSize(64);
            m_port = server->listen(QHostAddress::LocalHost, 0) ? server->serverPort() : 0;
            server->startChecks();
        },
        Qt::BlockingQueuedConnection);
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
    // One line per user whose programs tried.
    connect(this, &EgressGuard::refusedProgram, this, [told = QSet<qint64>()](qint64 uid) mutable {
        if (told.size() >= 20 || told.contains(uid))
            return;
        told.insert(uid);
        Log::error(QStringLiteral("The web engine's connection guard refused a connection from another program (user %1)").arg(uid));
    });
}

EgressGuard::~EgressGuard()
{
    stop();
    delete m_thread;
}

void EgressGuard::stop()
{
    // Its connections end with its thread (the server goes as the thread finishes).
    m_thread->quit();
    m_thread->wait();
}

bool EgressGuard::isRunning() const { return m_thread->isRunning(); }

QStringList EgressGuard::engineSwitches() const
{
    // "<-loopback>" takes the loopback off the engine's built-in exceptions: it, too, goes through the guard.
    return {QStringLiteral("--proxy-server=http://127.0.0.1:%1").arg(m_port), QStringLiteral("--proxy-bypass-list=<-loopback>"),
            QStringLiteral("--force-webrtc-ip-handling-policy=disable_non_proxied_udp")};
}

void EgressGuard::setPolicy(AddressPolicy policy)
{
    if (!m_thread->isRunning())
        return; // stopped: nothing is served any more (and a blocking call would wait for good)
    auto* server = static_cast<GuardServer*>(m_server);
    QMetaObject::invokeMethod(
        server, [server, p = std::move(policy)]() mutable { server->setPolicy(std::move(p)); }, Qt::BlockingQueuedConnection);
}

void EgressGuard::setProxy(std::shared_ptr<const ProxyPlan> plan)
{
    if (!m_thread->isRunning())
        return; // stopped: nothing is served any more (and a blocking call would wait for good)
    auto* server = static_cast<GuardServer*>(m_server);
    QMetaObject::invokeMethod(
        server, [server, p = std::move(plan)]() mutable { server->setProxy(std::move(p)); }, Qt::BlockingQueuedConnection);
}

void EgressGuard::setResolver(Resolver resolver)
{
    if (!m_thread->isRunning())
        return; // stopped: nothing is served any more (and a blocking call would wait for good)
    auto* server = static_cast<GuardServer*>(m_server);
    QMetaObject::invokeMethod(
        server, [server, r = std::move(resolver)]() mutable { server->setResolver(std::move(r)); }, Qt::BlockingQueuedConnection);
}

} // namespace qn
