#pragma once

#include "core/network/proxy.h"

#include <QMutex>
#include <QObject>

#include <memory>

class QNetworkAccessManager;

namespace qn {

// The proxy rules of the process: one setting for every connection the node makes. Qt's HTTP
// clients ask it per request (`route`), the job channel, the log database and the web engine's
// connection guard per connection. It starts on the system setting; the stored setting is applied
// before the first call goes out. Read from any thread; applied on the GUI thread.
class ProxyConfig final : public QObject {
    Q_OBJECT
public:
    [[nodiscard]] static ProxyConfig& current();

    [[nodiscard]] std::shared_ptr<const ProxyPlan> plan() const;
    [[nodiscard]] ProxyRoute routeFor(const QUrl& target) const { return plan()->routeFor(target); }
    [[nodiscard]] ProxyRoute routeFor(const QString& scheme, const QString& host, int port) const { return plan()->routeFor(scheme, host, port); }
    // Puts `plan` in force for the connections made from now on; `changed` follows.
    void apply(ProxyPlan plan);

    // Every request of `manager` goes the way the plan in force says, asked afresh per request: a
    // proxy, or straight to the target; a proxy that cannot be used fails the request (never direct).
    static void route(QNetworkAccessManager& manager);

signals:
    void changed();

private:
    ProxyConfig();

    mutable QMutex m_mutex;
    std::shared_ptr<const ProxyPlan> m_plan;
};

} // namespace qn
