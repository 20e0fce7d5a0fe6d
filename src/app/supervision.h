#pragma once

#include "core/async/clock.h"
#include "core/supervision/service_notifier.h"

#include <QCoroTask>

#include <QObject>

#include <chrono>
#include <optional>

#include <nlohmann/json.hpp>

namespace qn {

class HomeController;
class MetricsServer;
class NodeMetrics;
class NodeSwitch;
class StatusServer;

// How the headless node is run and watched.
struct SupervisionOptions {
    // The Prometheus endpoint's port on 127.0.0.1 (none: no endpoint).
    std::optional<quint16> metricsPort;
    // How long a stop waits for the running jobs and their results.
    std::chrono::seconds drainTimeout{20};
};

// The headless node's side of its supervision: the service manager's notify socket ("READY=1" once
// the channel has registered, a "STATUS=" line per change, "WATCHDOG=1" from the event loop at half
// the watchdog interval, "STOPPING=1" when a stop begins), the local status socket (the `status`,
// `health` and `drain` commands) and the metrics endpoint; and the drain that a stop begins with: no
// new jobs, the running ones finish (or are stopped after the drain time-out) and their results go
// out before the node is switched off.
class Supervisor final : public QObject {
    Q_OBJECT
public:
    Supervisor(ServiceNotifier notifier, SupervisionOptions options, QObject* parent = nullptr);
    ~Supervisor() override;

    // Opens the status socket (and the metrics endpoint); false, with the reason on standard error,
    // when another node of this data folder runs or the metrics port cannot be had.
    bool start();
    // Follows the node worker (once the registry has it).
    void watch(HomeController& node, NodeSwitch& nodeSwitch);

    // The drain: at most `timeout` for the running jobs and the results still to be sent.
    QCoro::Task<> drain(std::chrono::milliseconds timeout);

    [[nodiscard]] std::optional<quint16> metricsPort() const;

private:
    nlohmann::ordered_json status() const;
    void onNodeChanged();

    ServiceNotifier m_notifier;
    SupervisionOptions m_options;
    HomeController* m_node = nullptr;
    NodeMetrics* m_metrics;
    StatusServer* m_status = nullptr;
    MetricsServer* m_metricsServer = nullptr;
    TimerHandle m_watchdog;
    bool m_readySent = false;
    QString m_lastStatus;
};

} // namespace qn
