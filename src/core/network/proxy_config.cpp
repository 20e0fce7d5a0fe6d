/*
 * Holds the plan as an immutable snapshot behind a mutex and answers Qt's proxy queries from it.
 * Readers copy the shared pointer under the lock and work out the route after releasing it, so a
 * plan replaced by apply() lives on until its last reader is done. The query factory has no state
 * of its own.
 */
#include "core/network/proxy_config.h"

#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>

namespace qn {

namespace {

// Qt's question for one connection, answered by the plan in force.
class PlanProxyFactory final : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override
    {
        if (query.queryType() != QNetworkProxyQuery::TcpSocket && query.queryType() != QNetworkProxyQuery::UrlRequest)
            return {QNetworkProxy(QNetworkProxy::NoProxy)}; // listening sockets and datagrams
        QUrl target = query.url();
        if (target.isEmpty()) {
            target.setScheme(query.protocolTag().isEmpty() ? QStringLiteral("tcp") : query.protocolTag());
            target.setHost(query.peerHostName());
            target.setPort(query.peerPort());
        }
        const ProxyRoute route = ProxyConfig::current().routeFor(target);
        if (route.kind == ProxyRoute::Kind::unusable)
            return {}; // Qt fails the request: "No suitable proxy found"
        return {route.toQt()};
    }
};

} // namespace

ProxyConfig::ProxyConfig()
    : m_plan(std::make_shared<const ProxyPlan>())
{
}

ProxyConfig& ProxyConfig::current()
{
    // Created on first use and never deleted, so it can still be asked during static destruction.
    static ProxyConfig* config = new ProxyConfig();
    return *config;
}

std::shared_ptr<const ProxyPlan> ProxyConfig::plan() const
{
    const QMutexLocker lock(&m_mutex);
    return m_plan;
}

void ProxyConfig::apply(ProxyPlan plan)
{
    {
        const QMutexLocker lock(&m_mutex);
        m_plan = std::make_shared<const ProxyPlan>(std::move(plan));
    }
    // Emitted after the lock is released: a directly connected slot may call plan(), which would
    // deadlock on this non-recursive mutex.
    emit changed();
}

void ProxyConfig::route(QNetworkAccessManager& manager) { manager.setProxyFactory(new PlanProxyFactory()); }

} // namespace qn
