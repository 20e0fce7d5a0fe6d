#include "feature/auth/presentation/pages/auth_internet_identity_page.h"

#include "core/async/spawn.h"
#include "core/injection/service_registry.h"
#include "core/log/log.h"
#include "core/navigation/navigator.h"
#include "core/platform/deep_links.h"
#include "core/platform/platform.h"
#include "feature/app/presentation/app_controller.h"
#include "feature/auth/presentation/pages/auth_x_page.h"
#include "feature/auth/presentation/views/auth_internet_identity.h"

#include <QVBoxLayout>

namespace qn {

AuthInternetIdentityPage::AuthInternetIdentityPage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("authInternetIdentityPage"));
    AppController& controller = ServiceRegistry::instance().get<AppController>();

    Platform::deepLinks().subscribe(
        this, [&controller](const QUrl& link) { spawn(controller.internetIdentityManualLogin(link)); },
        [](const QString& error) { Log::error(QStringLiteral("Error occurred while listening to deep links: ") + error); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new AuthInternetIdentityView([&controller] { spawn(controller.internetIdentityLogin()); }, this);
    layout->addWidget(view);
    setFocusProxy(view);

    controller.listen(this, [this](const AppState& state) {
        if (state.appAction != AppAction::successLoginIID)
            return;
        // One X linking screen at a time: a second sign-in (a delegation link after "Start")
        // leaves the one already shown in place.
        Navigator* navigator = Navigator::of(this);
        if (!navigator || (m_xPage && navigator->contains(m_xPage)))
            return;
        m_xPage = new AuthXPage;
        navigator->push(m_xPage);
    });
}

} // namespace qn
