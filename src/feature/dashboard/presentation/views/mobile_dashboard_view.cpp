#include "feature/dashboard/presentation/views/mobile_dashboard_view.h"

#include "core/injection/service_registry.h"
#include "core/navigation/navigator.h"
#include "feature/dashboard/presentation/views/desktop_balance_container.h"
#include "feature/node/home_controller.h"
#include "feature/dashboard/presentation/views/desktop_reward_statistic.h"
#include "feature/widgets/narrow_page.h"
#include "theme/metrics.h"

#include <QCoreApplication>
#include <QVBoxLayout>

namespace qn {

MobileDashboardView::MobileDashboardView(std::function<void()> refresh, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("mobileDashboardView"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);
    const NarrowPage frame(this, {.title = QCoreApplication::translate("Dashboard", "Dashboard")});
    QWidget* body = frame.body();
    QVBoxLayout* column = frame.column();
    column->addSpacing(Metrics::sectionGap);
    m_balance = new DesktopBalanceContainer(body);
    column->addWidget(m_balance);
    column->addSpacing(Metrics::sectionGap);
    m_chart = new DesktopRewardStatistic(std::move(refresh), body);
    column->addWidget(m_chart);
    column->addStretch(1);

    HomeController& controller = ServiceRegistry::instance().get<HomeController>();
    auto apply = [this](const HomeState& state) {
        m_balance->setState(state);
        m_chart->setVisible(!state.chartData.isEmpty());
        if (!state.chartData.isEmpty())
            m_chart->setRows(state.chartData);
    };
    apply(controller.state());
    controller.listen(this, apply);
}

void MobileDashboardView::push(QWidget* context, std::function<void()> refresh)
{
    if (Navigator* navigator = Navigator::of(context))
        navigator->push(new MobileDashboardView(std::move(refresh)));
}

} // namespace qn
