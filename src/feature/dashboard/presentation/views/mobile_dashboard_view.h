#pragma once

#include <QWidget>

#include <functional>

namespace qn {

class DesktopBalanceContainer;
class DesktopRewardStatistic;

// The "Dashboard" page pushed on the narrow layout: the balance card and the reward chart.
class MobileDashboardView final : public QWidget {
    Q_OBJECT
public:
    MobileDashboardView(std::function<void()> refresh, QWidget* parent = nullptr);

    // Pushes the page over the window of `context`.
    static void push(QWidget* context, std::function<void()> refresh);

    [[nodiscard]] DesktopBalanceContainer* balance() const { return m_balance; }
    [[nodiscard]] DesktopRewardStatistic* chart() const { return m_chart; }

private:
    DesktopBalanceContainer* m_balance;
    DesktopRewardStatistic* m_chart;
};

} // namespace qn
