#pragma once

#include "feature/node/home_state.h"

#include <QWidget>

#include <functional>

class QGridLayout;

namespace qn {

class BalanceInfo;
class DesktopApplicationStatus;
class DesktopRewardStatistic;

// The wide "Dashboard" page: the figure cards and the connection status (one row of three in windows
// from Metrics::dashboardOneRowFrom wide, else two cards above the status card), and the reward chart below.
class DashboardView final : public QWidget {
    Q_OBJECT
public:
    explicit DashboardView(std::function<void()> refresh, QWidget* parent = nullptr);

    void setState(const HomeState& state);
    [[nodiscard]] bool isOneRow() const { return m_oneRow; }
    [[nodiscard]] BalanceInfo* totalBalance() const { return m_total; }
    [[nodiscard]] BalanceInfo* todaysEarnings() const { return m_today; }
    [[nodiscard]] DesktopApplicationStatus* status() const { return m_status; }
    [[nodiscard]] DesktopRewardStatistic* chart() const { return m_chart; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange();

    QGridLayout* m_grid;
    BalanceInfo* m_total;
    BalanceInfo* m_today;
    DesktopApplicationStatus* m_status;
    DesktopRewardStatistic* m_chart;
    bool m_oneRow = false;
    bool m_arranged = false;
};

// The "Dashboard" entry of the wide layout: follows the node worker's state.
class DashboardPage final : public QWidget {
    Q_OBJECT
public:
    explicit DashboardPage(QWidget* parent = nullptr);

    [[nodiscard]] DashboardView* view() const { return m_view; }

private:
    DashboardView* m_view;
};

} // namespace qn
