#include "feature/dashboard/presentation/dashboard_page.h"

#include "core/async/spawn.h"
#include "core/injection/service_registry.h"
#include "feature/dashboard/presentation/views/balance_info.h"
#include "feature/dashboard/presentation/views/desktop_application_status.h"
#include "feature/node/home_controller.h"
#include "feature/dashboard/presentation/views/desktop_reward_statistic.h"
#include "feature/utils/timer_utils.h"
#include "feature/widgets/responsive.h"
#include "feature/widgets/quenlo_points.h"
#include "feature/widgets/scroll_column.h"
#include "feature/widgets/text_view.h"
#include "theme/metrics.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QVBoxLayout>

namespace qn {

DashboardView::DashboardView(std::function<void()> refresh, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("dashboardView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new ScrollColumn(QMargins(0, 0, 0, Metrics::pageBottomPadding), this);
    layout->addWidget(scroll);
    QWidget* body = scroll->body();
    m_grid = new QGridLayout;
    m_grid->setHorizontalSpacing(Metrics::cardGap);
    m_grid->setVerticalSpacing(Metrics::cardGap);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_total = new BalanceInfo(QCoreApplication::translate("Dashboard", "Total Balance"), body);
    m_total->setObjectName(QStringLiteral("totalBalanceCard"));
    m_total->points()->valueView()->setObjectName(QStringLiteral("totalBalanceValue"));
    m_today = new BalanceInfo(QCoreApplication::translate("Dashboard", "Today's Earnings"), body);
    m_today->setObjectName(QStringLiteral("todaysEarningsCard"));
    m_status = new DesktopApplicationStatus(body);
    scroll->column()->addLayout(m_grid);
    scroll->column()->addSpacing(Metrics::cardGap);
    m_chart = new DesktopRewardStatistic(std::move(refresh), body);
    m_chart->hide();
    scroll->column()->addWidget(m_chart);
    scroll->column()->addStretch(1);
    setState(HomeState{});
}

void DashboardView::arrange()
{
    const bool oneRow = windowWidth(this) >= Metrics::dashboardOneRowFrom;
    if (m_arranged && oneRow == m_oneRow)
        return;
    m_arranged = true;
    m_oneRow = oneRow;
    for (QWidget* w : {static_cast<QWidget*>(m_total), static_cast<QWidget*>(m_today), static_cast<QWidget*>(m_status)})
        m_grid->removeWidget(w);
    for (int c = 0; c < 3; ++c)
        m_grid->setColumnStretch(c, 0);
    if (oneRow) {
        m_grid->addWidget(m_total, 0, 0);
        m_grid->addWidget(m_today, 0, 1);
        m_grid->addWidget(m_status, 0, 2);
        for (int c = 0; c < 3; ++c)
            m_grid->setColumnStretch(c, 1);
    } else {
        m_grid->addWidget(m_total, 0, 0);
        m_grid->addWidget(m_today, 0, 1);
        m_grid->addWidget(m_status, 1, 0, 1, 2);
        m_grid->setColumnStretch(0, 1);
        m_grid->setColumnStretch(1, 1);
    }
    m_status->setControlHeight(oneRow ? Metrics::slimControlHeight : Metrics::compactControlHeight);
}

void DashboardView::setState(const HomeState& state)
{
    const std::optional<UserDataEntity>& user = state.userDataEntity;
    m_total->set(user ? user->balance : 0, formatDuration(user ? std::optional<QString>(user->totalUptime) : std::nullopt));
    m_today->set(user ? user->todaysEarnings : 0, formatDuration(user ? std::optional<QString>(user->todayUptime) : std::nullopt, true));
    m_status->setState(state);
    // The chart (and its title) only when there are rows.
    m_chart->setVisible(!state.chartData.isEmpty());
    if (!state.chartData.isEmpty())
        m_chart->setRows(state.chartData);
}

void DashboardView::resizeEvent(QResizeEvent* event)
{
    arrange();
    QWidget::resizeEvent(event);
}

DashboardPage::DashboardPage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("dashboardPage"));
    HomeController& controller = ServiceRegistry::instance().get<HomeController>();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new DashboardView([&controller] { spawn(controller.getChartData()); }, this);
    layout->addWidget(m_view);
    m_view->setState(controller.state());
    controller.listen(this, [this](const HomeState& state) { m_view->setState(state); });
}

} // namespace qn
