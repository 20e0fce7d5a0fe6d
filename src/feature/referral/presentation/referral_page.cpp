#include "feature/referral/presentation/referral_page.h"

#include "core/async/spawn.h"
#include "core/injection/service_registry.h"
#include "core/navigation/navigator.h"
#include "feature/referral/presentation/referral_controller.h"
#include "feature/referral/presentation/referral_view.h"
#include "feature/widgets/responsive.h"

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
    m_wide = new ReferralView(false, this);
    m_narrow = new ReferralView(true, this);
    layout->addWidget(m_wide);
    layout->addWidget(m_narrow);
    m_narrow->hide();
    auto apply = [this](const ReferralState& state) {
        m_wide->setState(state);
        m_narrow->setState(state);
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

void ReferralPage::resizeEvent(QResizeEvent* event)
{
    const bool wide = windowWidth(this) >= 750;
    m_wide->setVisible(wide);
    m_narrow->setVisible(!wide);
    QWidget::resizeEvent(event);
}

} // namespace qn
