#include "feature/node/node_metrics.h"

#include "core/async/clock.h"
#include "core/platform/process_readings.h"
#include "feature/node/activity/activity_log.h"
#include "feature/node/home_controller.h"
#include "feature/node/node_switch.h"
#include "feature/node/scrap_job.h"


#include <unistd.h>

namespace qn {

namespace {

// At most this many jobs are followed at once (a job whose end never comes is forgotten first).
constexpr qsizetype kMaxRunning = 4096;

int kindIndex(const QString& type)
{
    if (type == QLatin1String("TWITTER_PROFILE"))
        return 0;
    if (type == QLatin1String("TWITTER_POST"))
        return 1;
    if (type == QLatin1String("TWITTER_FOLLOW_LIST"))
        return 2;
    return 3;
}

// The metrics' outcome of a job's end; none for `waiting` and `running` (more is to come).
std::optional<int> outcomeIndex(ActivityOutcome outcome)
{
    switch (outcome) {
    case ActivityOutcome::sent:
        return 0;
    case ActivityOutcome::failed:
        return 1;
    case ActivityOutcome::refused:
        return 2;
    case ActivityOutcome::loginWall:
        return 3;
    case ActivityOutcome::stopped:
        return 4;
    case ActivityOutcome::paused:
    case ActivityOutcome::declined:
        return 5;
    case ActivityOutcome::lost:
        return 6;
    case ActivityOutcome::unknownLayout:
        return 7;
    case ActivityOutcome::running:
    case ActivityOutcome::waiting:
        return std::nullopt;
    }
    return std::nullopt;
}

QByteArray number(double value) { return QByteArray::number(value, 'g', 15); }

} // namespace

ProcessMemory readProcessMemory()
{
    ProcessMemory memory;
    const qint64 self = ::getpid();
    memory.nodeBytes = process::residentAnonymousKiB(self).value_or(0) * 1024;
    for (const qint64 pid : process::processTree(self, -1)) {
        if (pid == self)
            continue;
        memory.rendererBytes += process::residentAnonymousKiB(pid).value_or(0) * 1024;
        ++memory.rendererProcesses;
    }
    return memory;
}

NodeMetrics::NodeMetrics(QString version, MemoryReader memory, QObject* parent)
    : QObject(parent)
    , m_version(std::move(version))
    , m_memory(std::move(memory))
    , m_startedMs(Clock::current().steadyMs())
    , m_day(Clock::current().now().date())
{
}

void NodeMetrics::attach(HomeController& node, NodeSwitch* nodeSwitch)
{
    connect(&node, &HomeController::jobStarted, this, &NodeMetrics::jobStarted);
    connect(&node, &HomeController::jobEnded, this, &NodeMetrics::jobEnded);
    connect(&node, &HomeController::jobDeclined, this, &NodeMetrics::jobDeclined);
    if (nodeSwitch)
        connect(nodeSwitch, &NodeSwitch::switched, this, [this](bool on) {
            if (on)
                switchedOn();
        });
    node.listen(this, [this, &node](const HomeState& state) {
        if (state.snackbarMessage)
            notice(*state.snackbarMessage);
        observe(NodeReport::of(node));
    });
    connect(&node, &HomeController::channelRegistered, this, [this, &node] { observe(NodeReport::of(node)); });
}

void NodeMetrics::rollDay()
{
    const QDate day = Clock::current().now().date();
    if (day != m_day) {
        m_day = day;
        m_today = {};
    }
}

void NodeMetrics::jobStarted(const ScrapJob& job)
{
    if (m_running.size() >= kMaxRunning)
        m_running.erase(m_running.begin());
    m_running.insert(job.jobId, Running{kindIndex(job.type), Clock::current().steadyMs()});
}

void NodeMetrics::count(int kind, int outcome)
{
    ++m_jobs[static_cast<size_t>(kind)][static_cast<size_t>(outcome)];
    rollDay();
    if (outcome == 0)
        ++m_today.sent;
    else if (outcome == 5)
        ++m_today.declined;
    else if (outcome != 4)
        ++m_today.failed;
}

void NodeMetrics::jobEnded(const QString& jobId, ActivityOutcome outcome, const QString& reason)
{
    const auto it = m_running.find(jobId);
    if (it == m_running.end())
        return; // ended before (a stop that follows a failure), or never seen
    const auto kind = static_cast<size_t>(it->kind);
    if (!it->timed) {
        it->timed = true;
        const double seconds = static_cast<double>(Clock::current().steadyMs() - it->startedMs) / 1000.0;
        for (size_t b = 0; b < kDurationBuckets.size(); ++b)
            if (seconds <= kDurationBuckets[b])
                ++m_buckets[kind][b];
        ++m_durationCount[kind];
        m_durationSum[kind] += seconds;
    }
    const std::optional<int> final = outcomeIndex(outcome);
    if (!final)
        return;
    count(it->kind, *final);
    m_running.erase(it);
    if (!reason.isEmpty() && *final != 0)
        m_lastError = QStringLiteral("job %1: %2").arg(QString::fromLatin1(kOutcomes[static_cast<size_t>(*final)]), reason);
}

void NodeMetrics::jobDeclined(const ScrapJob& job, ActivityOutcome outcome, const QString& reason)
{
    (void)reason; // a pause is not an error
    if (const std::optional<int> final = outcomeIndex(outcome))
        count(kindIndex(job.type), *final);
}

void NodeMetrics::switchedOn() { m_firstConnectAhead = true; }

void NodeMetrics::observe(const NodeReport& report)
{
    const bool wasUp = m_channel == ChannelState::connected || m_channel == ChannelState::registered;
    const bool up = report.channel == ChannelState::connected || report.channel == ChannelState::registered;
    if (up && !wasUp) {
        if (m_firstConnectAhead)
            m_firstConnectAhead = false;
        else
            ++m_reconnects;
    }
    m_channel = report.channel;
}

void NodeMetrics::notice(const QString& text) { m_lastError = text; }

NodeDay NodeMetrics::today() const
{
    return Clock::current().now().date() == m_day ? m_today : NodeDay{};
}

QByteArray NodeMetrics::exposition(const NodeReport& report) const
{
    QByteArray out;
    const auto family = [&out](const char* name, const char* type, const char* help) {
        out += QByteArray("# HELP ") + name + ' ' + help + "\n# TYPE " + name + ' ' + type + '\n';
    };
    family("quenlo_node_info", "gauge", "The node's version (always 1).");
    QByteArray version = m_version.toUtf8();
    version.replace('\\', "\\\\").replace('"', "\\\"").replace('\n', "\\n");
    out += "quenlo_node_info{version=\"" + version + "\"} 1\n";

    family("quenlo_node_uptime_seconds", "gauge", "Seconds since the node started.");
    out += "quenlo_node_uptime_seconds " + number(static_cast<double>(Clock::current().steadyMs() - m_startedMs) / 1000.0) + '\n';

    family("quenlo_node_jobs_total", "counter", "Jobs that ended, by kind and outcome.");
    for (size_t k = 0; k < kKinds.size(); ++k)
        for (size_t o = 0; o < kOutcomes.size(); ++o)
            out += QByteArray("quenlo_node_jobs_total{kind=\"") + kKinds[k] + "\",outcome=\"" + kOutcomes[o] + "\"} "
                + QByteArray::number(m_jobs[k][o]) + '\n';

    family("quenlo_node_job_duration_seconds", "histogram", "Time from a job's start to its result or failure, by kind.");
    for (size_t k = 0; k < kKinds.size(); ++k) {
        const QByteArray kind = QByteArray("kind=\"") + kKinds[k] + '"';
        for (size_t b = 0; b < kDurationBuckets.size(); ++b)
            out += "quenlo_node_job_duration_seconds_bucket{" + kind + ",le=\"" + number(kDurationBuckets[b]) + "\"} "
                + QByteArray::number(m_buckets[k][b]) + '\n';
        out += "quenlo_node_job_duration_seconds_bucket{" + kind + ",le=\"+Inf\"} " + QByteArray::number(m_durationCount[k]) + '\n';
        out += "quenlo_node_job_duration_seconds_sum{" + kind + "} " + number(m_durationSum[k]) + '\n';
        out += "quenlo_node_job_duration_seconds_count{" + kind + "} " + QByteArray::number(m_durationCount[k]) + '\n';
    }

    family("quenlo_node_jobs_running", "gauge", "Jobs running now.");
    out += "quenlo_node_jobs_running " + QByteArray::number(report.jobsRunning) + '\n';
    family("quenlo_node_results_waiting", "gauge", "Results waiting for the job channel to come back.");
    out += "quenlo_node_results_waiting " + QByteArray::number(report.resultsWaiting) + '\n';
    family("quenlo_node_paused", "gauge", "1 while the node declines jobs (one of the user's limits holds, or it is stopping).");
    out += QByteArray("quenlo_node_paused ") + (report.pausedReason ? "1" : "0") + '\n';

    family("quenlo_node_channel_state", "gauge", "The job channel's state: 1 for the current one.");
    for (const ChannelState state : {ChannelState::off, ChannelState::connecting, ChannelState::connected, ChannelState::registered})
        out += QByteArray("quenlo_node_channel_state{state=\"") + channelStateKey(state) + "\"} " + (state == report.channel ? "1" : "0") + '\n';
    family("quenlo_node_channel_reconnects_total", "counter", "Connections of the job channel made again while the node stayed on.");
    out += "quenlo_node_channel_reconnects_total " + QByteArray::number(m_reconnects) + '\n';

    const ProcessMemory memory = m_memory ? m_memory() : ProcessMemory{};
    family("quenlo_node_memory_bytes", "gauge", "Anonymous memory of the node's own process.");
    out += "quenlo_node_memory_bytes " + QByteArray::number(memory.nodeBytes) + '\n';
    family("quenlo_node_renderer_memory_bytes", "gauge", "Anonymous memory of the web engine's helper processes (renderers, zygotes).");
    out += "quenlo_node_renderer_memory_bytes " + QByteArray::number(memory.rendererBytes) + '\n';
    family("quenlo_node_renderer_processes", "gauge", "The web engine's helper processes.");
    out += "quenlo_node_renderer_processes " + QByteArray::number(memory.rendererProcesses) + '\n';
    return out;
}

} // namespace qn
