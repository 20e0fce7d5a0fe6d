#pragma once

#include "core/async/clock.h"
#include "feature/node/home_state.h"

#include <QCoroTask>
#include <QObject>

#include <chrono>
#include <optional>

namespace qn {

class HomeRepository;
class JobChannel;

// The node's figures: the user's earnings and chart (loaded at the start, every minute while the
// node is on, after each reward, and when a page asks), and the network's quality (measured every
// five minutes and at a new channel, reported over the channel every minute while the node is on).
// What it loads it hands on as changes of the node's state; a load that a screen waits for says
// "busy" there, and the screens show their loading overlay for it.
class EarningsRefresher final : public QObject {
    Q_OBJECT
public:
    EarningsRefresher(HomeRepository& repository, JobChannel& channel);

    // Earnings refresh
    QCoro::Task<> onStart();
    QCoro::Task<> getUserData();
    // One load of the user data and the chart; `showOverlay`: busy while it runs. With `recheck`,
    // nothing is loaded while the node has no channel.
    QCoro::Task<> _getUserDataOnce(bool showOverlay, bool recheck = false);
    void _startUserDataAutoRefresh();
    QCoro::Task<> getChartData();

    // Network quality probe
    QCoro::Task<> checkSpeedTest();
    QCoro::Task<> _startSpeedTestCycle();
    QCoro::Task<> sendSpeedTestMessage();
    // A new channel is up: measured (when the last measurement is old), reported on, and the
    // reports started afresh from there.
    QCoro::Task<> onChannelOpened();
    // The report every 60 seconds, while the node is on.
    void startReports();
    void stopReports() { m_speedReportTimer.cancel(); }
    [[nodiscard]] bool reporting() const { return m_speedReportTimer.isActive(); }

    // Sign-out: every timer stopped, the figures forgotten, and a load still under way dropped.
    void signOut();

    // How old the last speed measurement may be for a reconnection to go without a new one.
    static constexpr std::chrono::seconds kSpeedTestPeriod{300};

signals:
    // What changed of the node's state: the user data and its load, the figures, the chart, busy.
    void changed(const qn::HomeStateChanges& changes);

private:
    HomeRepository& m_repository;
    JobChannel& m_channel;
    quint64 m_session = 0; // the signed-in session: every sign-out turns it
    double m_internetSpeed = 0.0;
    qint64 m_internetPing = 0;
    std::optional<qint64> m_lastSpeedTestMs;
    TimerHandle m_speedReportTimer;
    TimerHandle m_userDataRefreshTimer;
    TimerHandle m_speedTestTimer;
};

} // namespace qn
