#include "feature/rewards/presentation/reward_page.h"

#include "core/async/spawn.h"
#include "core/injection/service_registry.h"
#include "core/navigation/navigator.h"
#include "feature/rewards/presentation/mobile_reward_history_view.h"
#include "feature/rewards/presentation/reward_controller.h"
#include "feature/rewards/presentation/reward_history_view.h"
#include "feature/widgets/width_chooser.h"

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
    auto* wide = new RewardHistoryView(change, this);
    auto* narrow = new MobileRewardHistoryView(change, this);
    layout->addWidget(new WidthChooser(wide, narrow, this));
    controller.listen(this, [wide, narrow](const RewardState& state) {
        wide->setState(state);
        narrow->setState(state);
    });
    // Every visit starts at page 1 with 30 rows.
    spawn(controller.getInitialPage());
}

void RewardPage::push(QWidget* context)
{
    if (Navigator* navigator = Navigator::of(context))
        navigator->push(new RewardPage);
}

} // namespace qn
