#include "feature/app/presentation/app_page.h"

#include "core/async/spawn.h"
#include "core/injection/service_registry.h"
#include "core/navigation/navigator.h"
#include "feature/app/presentation/app_controller.h"
#include "feature/auth/presentation/pages/auth_internet_identity_page.h"
#include "feature/shell/home_page.h"
#include "feature/widgets/default_snack_bar.h"

#include <QVBoxLayout>

namespace qn {

AppPage::AppPage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("appPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    AppController& controller = ServiceRegistry::instance().get<AppController>();
    const AppState& initial = controller.state();
    showContent(initial.isLoggedIn && initial.twitter, initial.twitter);

    controller.listen(this, [this](const AppState& state) {
        showContent(state.isLoggedIn && state.twitter, state.twitter);
        if (state.snackBarMessage && (state.status == RequestStatus::failure || state.status == RequestStatus::success))
            showSnackBar(this, *state.snackBarMessage, state.status == RequestStatus::failure);
        if (state.appAction == AppAction::successLogout) {
            if (Navigator* navigator = Navigator::of(this))
                navigator->popToFirst();
        }
    });
}

void AppPage::showContent(bool signedIn, const std::optional<TwitterEntity>& twitter)
{
    if (signedIn && m_home) {
        m_home->setTwitter(*twitter);
        return;
    }
    if (!signedIn && m_content && !m_home)
        return; // the sign-in screen stays, with its deep-link subscription
    QWidget* next = nullptr;
    if (signedIn) {
        m_home = new HomePage(*twitter, [] { spawn(ServiceRegistry::instance().get<AppController>().onLogout()); }, this);
        next = m_home;
    } else {
        next = new AuthInternetIdentityPage(this);
    }
    if (m_content) {
        // Deleted on the next turn: the change may come from a click inside it (sign-out).
        layout()->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = next;
    layout()->addWidget(next);
    next->show();
    setFocusProxy(next);
}

void AppPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    spawn(ServiceRegistry::instance().get<AppController>().onStart());
}

} // namespace qn
