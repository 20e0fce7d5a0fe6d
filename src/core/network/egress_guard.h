#pragma once

#include "core/network/address_policy.h"

#include <QHostAddress>
#include <QObject>
#include <QString>

#include <functional>

class QThread;

namespace qn {

// Where the web engine's connections go out. The engine is told to reach every host through this
// guard: a small HTTP proxy on the loopback that runs in a thread of its own, resolves each host
// itself and connects only to addresses the policy allows. So what a page's request check cannot
// see is checked here, at the only moment that counts, the connection: WebSockets (which the
// engine's request interceptor does not stop), names that resolve to a private address (also when
// they are made to resolve otherwise between two lookups), requests of workers, and WebRTC over
// TCP. Refusals are answered "403" and reported on the GUI thread.
class EgressGuard final : public QObject {
    Q_OBJECT
public:
    // Looks a host name up (on the guard's thread); none when it resolves to nothing. The system's
    // resolver unless given.
    using Resolver = std::function<void(const QString& host, QObject* context, std::function<void(QList<QHostAddress>)> done)>;

    // The guard of this process, started at the first call with the engine's own policy.
    static EgressGuard& instance();
    // A guard of its own, listening at once.
    explicit EgressGuard(AddressPolicy policy, Resolver resolver = {});
    ~EgressGuard() override;

    // The loopback port it listens on (0 when it could not listen).
    [[nodiscard]] quint16 port() const { return m_port; }
    // The engine's command-line switches that send its connections here.
    [[nodiscard]] QStringList engineSwitches() const;
    // Replaces the policy for connections made from now on (tests, whose stand-in services listen
    // on ports of their own). The application itself never calls it.
    void setPolicy(AddressPolicy policy);

signals:
    // A connection the guard refused: "host:port" and the rule.
    void refused(const QString& address, const QString& rule);

private:
    QThread* m_thread = nullptr;
    QObject* m_server = nullptr; // lives in m_thread
    quint16 m_port = 0;
};

} // namespace qn
