#include "feature/auth/presentation/pages/referral_register_page.h"

#include "core/async/spawn.h"
#include "core/injection/service_registry.h"
#include "feature/app/presentation/app_controller.h"
#include "feature/auth/presentation/views/referral_register_view.h"

#include <QVBoxLayout>

namespace qn {

ReferralRegisterPage::ReferralRegisterPage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("referralRegisterPage"));
    AppController& controller = ServiceRegistry::instance().get<AppController>();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new ReferralRegisterView([&controller] { controller.skipReferral(); },
                                          [&controller](const QString& code) { spawn(controller.submitReferralCode(code)); }, this);
    layout->addWidget(view);
    setFocusProxy(view);
}

} // namespace qn
