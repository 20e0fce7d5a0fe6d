#pragma once

#include "core/network/address_policy.h"
#include "core/network/proxy.h"

#include <QHostAddress>
#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

class QThread;

namespace qn {

// How much the egress guard takes of anyone, and for how long.
struct EgressGuardLimits {
    // A side is not read while the other still has this much to take.
    qint64 mostQueued = 1024 * 1024;
    qsizetype mostHeadBytes = 64 * 1024;
    // Connections served at once; more wait in the system's queue until one ends.
    int mostConnections = 256;
    // From the connection to its complete request head, however slowly it comes.
    std::chrono::milliseconds headLimit = std::chrono::seconds(30);
    // From the request to a connected server: the name's lookup and every address tried.
    std::chrono::milliseconds connectLimit = std::chrono::seconds(30);
    // For each address of the name, before the next one is tried.
    std::chrono::milliseconds connectAttempt = std::chrono::seconds(5);
    // A connection that carries nothing either way for this long ends.
    std::chrono::milliseconds idleLimit = std::chrono::minutes(5);
    // How often the limits above are looked at.
    std::chrono::milliseconds checkEvery = std::chrono::seconds(1);
};

// Where the web engine's connections go out. The engine is told to reach every host through this
// guard: a small HTTP proxy on the loopback that runs in a thread of its own, resolves each host
// itself and connects only to addresses the policy allows. So what a page's request check cannot
// see is checked here, at the only moment that counts, the connection: WebSockets (which the
// engine's request interceptor does not stop), names that resolve to a private address (also when
// they are made to resolve otherwise between two lookups), requests of workers, and WebRTC over
// TCP. Refusals are answered "403" and reported on the GUI thread.
//
// With a proxy, the guard keeps every check: it resolves the name itself and checks each address
// before it hands the name (not the address) to the proxy, through which it then connects: a
// tunnel (CONNECT, or SOCKS5) for tunnels and for everything through a SOCKS5 proxy, a plain
// request in absolute form to an HTTP proxy. A proxy that fails answers the page 502; the guard
// never connects direct instead.
//
// It serves this process alone (the engine's network service runs in it): a connection from any
// other program, of any user, is closed unanswered. It cannot be flooded: a side is not read while
// the other has about a mebibyte still to take, a request head must be complete within a fixed
// time however it trickles in, each address of a name gets a few seconds to answer before the next
// is tried, and only so many connections are served at once.
class EgressGuard final : public QObject {
    Q_OBJECT
public:
    // Looks a host name up (on the guard's thread); none when it resolves to nothing. The system's
    // resolver unless given.
    using Resolver = std::function<void(const QString& host, QObject* context, std::function<void(QList<QHostAddress>)> done)>;
    // Milliseconds of a steady clock, read on the guard's thread (the system's unless given).
    using SteadyClock = std::function<qint64()>;

    using Limits = EgressGuardLimits;

    // The guard of this process, started at the first call with the engine's own policy.
    static EgressGuard& instance();
    // A guard of its own, listening at once.
    explicit EgressGuard(AddressPolicy policy, Resolver resolver = {}, Limits limits = {}, SteadyClock clock = {});
    ~EgressGuard() override;

    // The loopback port it listens on (0 when it could not listen).
    [[nodiscard]] quint16 port() const { return m_port; }
    // The engine's command-line switches that send its connections here.
    [[nodiscard]] QStringList engineSwitches() const;
    // Replace the policy and the resolver for connections made from now on (tests, whose stand-in
    // services listen on ports of their own and whose names are their own). The application itself
    // never calls them.
    void setPolicy(AddressPolicy policy);
    void setResolver(Resolver resolver);
    // The proxy rules for connections made from now on (the process's guard follows ProxyConfig;
    // a guard of its own connects direct until told otherwise).
    void setProxy(std::shared_ptr<const ProxyPlan> plan);

    // Quits the guard's thread and waits for it: its connections end, and nothing is served after.
    void stop();
    [[nodiscard]] bool isRunning() const;

    // Connections served now.
    [[nodiscard]] int openConnections() const { return m_open.load(); }
    // The most bytes one side of a connection had queued for writing at any moment so far.
    [[nodiscard]] qint64 mostQueuedSoFar() const { return m_mostQueued.load(); }

signals:
    // A connection the guard refused: "host:port" and the rule.
    void refused(const QString& address, const QString& rule);
    // A connection from another program, closed unanswered (its user).
    void refusedProgram(qint64 uid);

private:
    QThread* m_thread = nullptr;
    QObject* m_server = nullptr; // lives in m_thread
    quint16 m_port = 0;
    std::atomic<int> m_open = 0;
    std::atomic<qint64> m_mostQueued = 0;
};

} // namespace qn
