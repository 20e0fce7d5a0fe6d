#include "feature/rewards/presentation/reward_page.h"

#include "core/async/spawn.h"
#include "core/injection/service_registry.h"
#include "core/navigation/navigator.h"
#include "feature/rewards/presentation/mobile_reward_history_view.h"
#include "feature/rewards/presentation/reward_controller.h"
#include "feature/rewards/presentation/reward_history_view.h"
#include "feature/widgets/responsive.h"

#include <QPalette>
#include <QVBoxLayout>

namespace qn {

RewardPage::RewardPage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("rewardPage"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);
    RewardController& controller = ServiceRegistry::instance().get<RewardController>();
    const PageChange change = [&controller](int page, int rows) { spawn(controller.getRewardHistory(rows, page)); };
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_wide = new RewardHistoryView(change, this);
    m_narrow = new MobileRewardHistoryView(change, this);
    layout->addWidget(m_wide);
    layout->addWidget(m_narrow);
    m_narrow->hide();
    controller.listen(this, [this](const RewardState& state) {
        m_wide->setState(state);
        m_narrow->setState(state);
    });
    // Every visit starts at page 1 with 30 rows.
    spawn(controller.getInitialPage());
}

void RewardPage::push(QWidget* context)
{
    if (Navigator* navigator = Navigator::of(context))
        navigator->push(new RewardPage);
}

void RewardPage::resizeEvent(QResizeEvent* event)
{
    const bool wide = windowWidth(this) >= 750;
    m_wide->setVisible(wide);
    m_narrow->setVisible(!wide);
    QWidget::resizeEvent(event);
}

} // namespace qn
