#pragma once

#include "feature/node/node_report.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <optional>

namespace qn {

class HomeController;
class NodeSwitch;
struct ScrapJob;
enum class ActivityOutcome;

// The memory of the node's own process and of the web engine's helper processes (zygotes and
// renderers: the node's descendants), as anonymous memory in bytes.
struct ProcessMemory {
    qint64 nodeBytes = 0;
    qint64 rendererBytes = 0;
    int rendererProcesses = 0;
};

// Reads it from /proc (zeros where there is none).
[[nodiscard]] ProcessMemory readProcessMemory();

// What the node has done since it started, for its operator: jobs by kind and outcome, how long
// they took, the job channel's state and reconnections, memory, uptime; and today's counts and the
// last error for the status. Counts are by kind and outcome only: never a job's id or address.
class NodeMetrics final : public QObject {
    Q_OBJECT
public:
    using MemoryReader = std::function<ProcessMemory()>;

    explicit NodeMetrics(QString version, MemoryReader memory = readProcessMemory, QObject* parent = nullptr);

    // Follows the node worker's jobs and state, and the switch (a connection after the user's On
    // is the first, not a reconnection).
    void attach(HomeController& node, NodeSwitch* nodeSwitch);

    void jobStarted(const ScrapJob& job);
    void jobEnded(const QString& jobId, ActivityOutcome outcome, const QString& reason);
    void jobDeclined(const ScrapJob& job, ActivityOutcome outcome, const QString& reason);
    void switchedOn();
    void observe(const NodeReport& report);
    // A notice the node showed (a retry, a failed switch): the last error, unless a job's is newer.
    void notice(const QString& text);

    [[nodiscard]] NodeDay today() const;
    [[nodiscard]] std::optional<QString> lastError() const { return m_lastError; }
    [[nodiscard]] int reconnects() const { return m_reconnects; }

    // The Prometheus text format of everything, with `report` as the current state.
    [[nodiscard]] QByteArray exposition(const NodeReport& report) const;

    // The kinds and outcomes as the metrics name them (label values).
    static constexpr std::array<const char*, 4> kKinds{"profile", "post", "follow_list", "page"};
    static constexpr std::array<const char*, 8> kOutcomes{"sent", "failed", "refused", "login_wall", "stopped", "declined", "lost", "unknown_layout"};
    // Upper bounds of the job duration histogram's buckets, in seconds.
    static constexpr std::array<double, 9> kDurationBuckets{1, 2, 5, 10, 20, 30, 60, 120, 300};

private:
    struct Running {
        int kind = 0;
        qint64 startedMs = 0;
        bool timed = false; // its duration is counted (its first end has come)
    };
    void count(int kind, int outcome);
    void rollDay();

    QString m_version;
    MemoryReader m_memory;
    qint64 m_startedMs;
    QHash<QString, Running> m_running;
    std::array<std::array<qint64, kOutcomes.size()>, kKinds.size()> m_jobs{};
    std::array<std::array<qint64, kDurationBuckets.size()>, kKinds.size()> m_buckets{};
    std::array<qint64, kKinds.size()> m_durationCount{};
    std::array<double, kKinds.size()> m_durationSum{};
    ChannelState m_channel = ChannelState::off;
    bool m_firstConnectAhead = true;
    int m_reconnects = 0;
    QDate m_day;
    NodeDay m_today;
    std::optional<QString> m_lastError;
};

} // namespace qn
