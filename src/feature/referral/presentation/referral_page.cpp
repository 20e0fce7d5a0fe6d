#include "feature/referral/presentation/referral_page.h"

#include "app/core/navigation/navigator.h"
#include "feature/widgets/text_view.h"

#include <QVBoxLayout>

namespace qn {

ReferralPage::ReferralPage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("referralPage"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new TextView(QStringLiteral("Referral Program"), urbanistRegular(24), this), 0, Qt::AlignTop);
}

void ReferralPage::push(QWidget* context)
{
    if (Navigator* navigator = Navigator::of(context))
        navigator->push(new ReferralPage);
}

} // namespace qn
