#include "feature/auth/presentation/pages/auth_x_page.h"

#include "core/async/spawn.h"
#include "core/injection/service_registry.h"
#include "core/navigation/navigator.h"
#include "feature/app/presentation/app_controller.h"
#include "feature/auth/presentation/pages/referral_register_page.h"
#include "feature/auth/presentation/views/auth_x_view.h"
#include "feature/auth/presentation/x_login_sheet.h"
#include "core/log/log.h"
#include "feature/widgets/button_icon.h"
#include "theme/metrics.h"

#include <QCoreApplication>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace qn {

AuthXPage::AuthXPage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("authXPage"));
    AppController& controller = ServiceRegistry::instance().get<AppController>();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new AuthXView([&controller] { spawn(controller.twitterLoginV2()); }, this);
    layout->addWidget(view);
    setFocusProxy(view);

    // Back to the first screen.
    m_close = new ButtonIcon(QStringLiteral("assets/icons/ic_close_black.svg"), {.background = Qt::black, .padding = 0},
                                [this] {
                                    if (Navigator* navigator = Navigator::of(this))
                                        navigator->popRoute(this);
                                },
                                view);
    m_close->setObjectName(QStringLiteral("closeButton"));
    m_close->setAccessibleName(QCoreApplication::translate("SignIn", "Back"));

    controller.listen(this, [this](const AppState& state) {
        Navigator* navigator = Navigator::of(this);
        if (!navigator)
            return;
        if (state.appAction == AppAction::successLoginTwitter)
            navigator->popToFirst();
        // A refused code keeps asking for the referral screen: the one already shown stays, alone.
        if (state.appAction == AppAction::requestReferralPage && !(m_referralPage && navigator->contains(m_referralPage))) {
            m_referralPage = new ReferralRegisterPage;
            navigator->push(m_referralPage);
        }
        if (state.appAction == AppAction::requestTwitterLogin && state.twitterAuthUrl)
            openLoginSheet(*state.twitterAuthUrl);
    });
}

void AuthXPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Top right, where the pushed pages keep their close button.
    m_close->move(width() - m_close->width() - Metrics::pagePadding, Metrics::pagePadding);
    m_close->raise();
}

void AuthXPage::openLoginSheet(const QString& url)
{
    if (m_sheet)
        m_sheet->close();
    m_sheet = openXLoginSheet(this, url, [](const QString& callbackUrl) {
        spawn(ServiceRegistry::instance().get<AppController>().twitterLoginData(callbackUrl));
    });
}

} // namespace qn
