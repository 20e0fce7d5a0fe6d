#include "feature/referral/presentation/referral_page.h"

#include "core/async/spawn.h"
#include "core/injection/service_registry.h"
#include "core/navigation/navigator.h"
#include "feature/referral/presentation/referral_controller.h"
#include "feature/referral/presentation/referral_view.h"
#include "feature/widgets/width_chooser.h"

#include <QPalette>
#include <QVBoxLayout>

namespace qn {

ReferralPage::ReferralPage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("referralPage"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);
    ReferralController& controller = ServiceRegistry::instance().get<ReferralController>();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* wide = new ReferralView(false, this);
    auto* narrow = new ReferralView(true, this);
    layout->addWidget(new WidthChooser(wide, narrow, this));
    auto apply = [wide, narrow](const ReferralState& state) {
        wide->setState(state);
        narrow->setState(state);
    };
    apply(controller.state());
    controller.listen(this, apply);
    spawn(controller.onStart());
}

void ReferralPage::push(QWidget* context)
{
    if (Navigator* navigator = Navigator::of(context))
        navigator->push(new ReferralPage);
}

} // namespace qn
