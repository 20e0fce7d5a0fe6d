#include "app/supervision.h"

#include "core/async/spawn.h"
#include "core/async/termination.h"
#include "core/platform/path_provider.h"
#include "core/platform/platform.h"
#include "core/supervision/metrics_server.h"
#include "core/supervision/status_socket.h"
#include "feature/node/home_controller.h"
#include "feature/node/node_metrics.h"
#include "feature/node/node_report.h"
#include "feature/node/node_switch.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace qn {

namespace {

using Json = nlohmann::ordered_json;

void say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

Json optionalText(const std::optional<QString>& text) { return text ? Json(text->toStdString()) : Json(nullptr); }

} // namespace

Supervisor::Supervisor(ServiceNotifier notifier, SupervisionOptions options, QObject* parent)
    : QObject(parent)
    , m_notifier(std::move(notifier))
    , m_options(options)
    , m_metrics(new NodeMetrics(QCoreApplication::applicationVersion(), readProcessMemory, this))
{
    // The event loop's own heartbeat: a loop that hangs stops it, and the service manager restarts
    // the node.
    if (const auto interval = m_notifier.watchdogInterval()) {
        const auto half = std::max(std::chrono::milliseconds(1), std::chrono::duration_cast<std::chrono::milliseconds>(*interval / 2));
        m_notifier.watchdog();
        m_watchdog = Clock::current().periodic(half, [this] { m_notifier.watchdog(); });
    }
    // A stop begins with the drain, before the node is switched off.
    Termination::addStep(5, [this]() -> QCoro::Task<> { co_await drain(m_options.drainTimeout); });
}

Supervisor::~Supervisor() = default;

bool Supervisor::start()
{
    m_status = new StatusServer(StatusSocket::pathFor(Platform::paths().applicationSupportDirectory()),
                                [this](const QString& request) -> Json {
                                    if (request == QLatin1String("drain")) {
                                        // After the answer has gone out.
                                        QTimer::singleShot(0, this, [] { spawn(Termination::terminate(0)); });
                                        Json answer = status();
                                        answer["draining"] = true;
                                        return answer;
                                    }
                                    return status();
                                },
                                this);
    if (const auto listening = m_status->listen(); !listening) {
        std::fprintf(stderr, "quenlonetwork: %s\n", qPrintable(listening.error()));
        return false;
    }
    if (m_options.metricsPort) {
        m_metricsServer = new MetricsServer(*m_options.metricsPort, [this] {
            return m_metrics->exposition(m_node ? NodeReport::of(*m_node) : NodeReport{});
        }, this);
        if (const auto listening = m_metricsServer->listen(); !listening) {
            std::fprintf(stderr, "quenlonetwork: %s\n", qPrintable(listening.error()));
            return false;
        }
        say(QStringLiteral("metrics on http://127.0.0.1:%1/metrics").arg(m_metricsServer->port()));
    }
    return true;
}

std::optional<quint16> Supervisor::metricsPort() const
{
    return m_metricsServer ? std::optional<quint16>(m_metricsServer->port()) : std::nullopt;
}

void Supervisor::watch(HomeController& node, NodeSwitch& nodeSwitch)
{
    m_node = &node;
    m_metrics->attach(node, &nodeSwitch);
    node.listen(this, [this](const HomeState&) { onNodeChanged(); });
    connect(&node, &HomeController::channelRegistered, this, [this] { onNodeChanged(); });
    connect(&node, &HomeController::jobStarted, this, [this] { onNodeChanged(); });
    connect(&node, &HomeController::jobEnded, this, [this] { onNodeChanged(); });
    connect(&node, &HomeController::jobDeclined, this, [this] { onNodeChanged(); });
    onNodeChanged();
}

void Supervisor::onNodeChanged()
{
    const NodeReport report = NodeReport::of(*m_node);
    if (report.channel == ChannelState::registered && !m_readySent) {
        m_readySent = true;
        m_notifier.ready();
        say(QStringLiteral("node registered on the job channel: ready"));
    }
    const QString line = statusLine(report, m_metrics->today());
    if (line != m_lastStatus) {
        m_lastStatus = line;
        m_notifier.status(line);
    }
}

Json Supervisor::status() const
{
    const NodeReport report = m_node ? NodeReport::of(*m_node) : NodeReport{};
    const NodeDay today = m_metrics->today();
    Json json = Json::object();
    json["version"] = QCoreApplication::applicationVersion().toStdString();
    json["pid"] = static_cast<qint64>(::getpid());
    json["status"] = statusLine(report, today).toStdString();
    json["switchedOn"] = report.switchedOn;
    json["channel"] = channelStateKey(report.channel);
    json["live"] = true;
    json["ready"] = report.ready();
    json["draining"] = report.draining;
    json["paused"] = optionalText(report.pausedReason);
    json["principal"] = report.principal.toStdString();
    json["jobs"] = {{"running", report.jobsRunning}, {"waitingForChannel", report.resultsWaiting}};
    json["today"] = {{"sent", today.sent}, {"failed", today.failed}, {"declined", today.declined}};
    json["reconnects"] = m_metrics->reconnects();
    json["lastError"] = optionalText(m_metrics->lastError());
    return json;
}

QCoro::Task<> Supervisor::drain(std::chrono::milliseconds timeout)
{
    m_notifier.stopping();
    if (!m_node)
        co_return;
    m_node->drain();
    onNodeChanged();
    const qint64 until = Clock::current().steadyMs() + timeout.count();
    NodeReport report = NodeReport::of(*m_node);
    if (report.jobsRunning > 0 || report.resultsWaiting > 0)
        say(QStringLiteral("stopping: draining (%1 jobs running, %2 results to send; at most %3 s)")
                .arg(report.jobsRunning)
                .arg(report.resultsWaiting)
                .arg(timeout.count() / 1000));
    while ((report.jobsRunning > 0 || report.resultsWaiting > 0) && Clock::current().steadyMs() < until) {
        co_await Clock::current().sleep(std::chrono::milliseconds(200));
        report = NodeReport::of(*m_node);
    }
    if (report.jobsRunning > 0 || report.resultsWaiting > 0)
        say(QStringLiteral("stopping: the drain time is up (%1 jobs still running, %2 results unsent)").arg(report.jobsRunning).arg(report.resultsWaiting));
    else
        say(QStringLiteral("stopping: drained"));
}

} // namespace qn
