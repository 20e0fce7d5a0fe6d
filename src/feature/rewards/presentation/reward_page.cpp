#include "feature/rewards/presentation/reward_page.h"

#include "app/core/navigation/navigator.h"
#include "feature/widgets/text_view.h"

#include <QVBoxLayout>

namespace qn {

RewardPage::RewardPage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("rewardPage"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new TextView(QStringLiteral("Reward History"), urbanistRegular(24), this), 0, Qt::AlignTop);
}

void RewardPage::push(QWidget* context)
{
    if (Navigator* navigator = Navigator::of(context))
        navigator->push(new RewardPage);
}

} // namespace qn
