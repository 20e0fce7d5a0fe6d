#include "feature/shell/home_desktop_nav.h"

#include "core/injection/service_registry.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "feature/node/home_controller.h"
#include "feature/widgets/app_version.h"
#include "feature/widgets/default_button.h"
#include "feature/widgets/default_image.h"
#include "feature/widgets/default_menu_item.h"
#include "feature/widgets/principal_id.h"

#include <QCoreApplication>
#include <QPainter>
#include <QVBoxLayout>

namespace qn {

HomeDesktopNav::HomeDesktopNav(const QList<DesktopMenu>& menus, int activeId, std::function<void(const DesktopMenu&)> onSelect,
                               std::function<void()> onLogout, QWidget* parent)
    : QWidget(parent)
    , m_menus(menus)
{
    setObjectName(QStringLiteral("homeDesktopNav"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::sideBarPadding, Metrics::sideBarTopPadding, Metrics::sideBarPadding, Metrics::sideBarPadding);
    column->setSpacing(0);
    column->addWidget(new DefaultImage(QStringLiteral("assets/images/logo_quenlo.png"), Metrics::logoWidth, Metrics::logoHeight, std::nullopt, this), 0,
                      Qt::AlignLeft);
    column->addSpacing(Metrics::spacerGap);
    for (const DesktopMenu& menu : m_menus) {
        auto* item = new DefaultMenuItem(menu.title, menu.icon, [onSelect, menu] { onSelect(menu); }, menu.id == activeId, this);
        item->setObjectName(QStringLiteral("menu_%1").arg(menu.id));
        m_items.append(item);
        column->addWidget(item);
        column->addSpacing(Metrics::sectionGap);
    }
    column->addStretch(1);

    HomeController& controller = ServiceRegistry::instance().get<HomeController>();
    m_principal = new PrincipalId(controller.principalId(), this);
    column->addWidget(m_principal);
    column->addSpacing(Metrics::sectionGap);
    auto* logout = new DefaultButton(QCoreApplication::translate("Shell", "Logout"),
                                     {.textColor = Qt::white, .fillColor = Qt::black, .borderColor = Qt::white, .height = Metrics::compactControlHeight},
                                     std::move(onLogout), this);
    logout->setObjectName(QStringLiteral("logoutButton"));
    column->addWidget(logout);
    column->addSpacing(Metrics::blockGap);
    column->addWidget(new AppVersion(this));

    // The principal text is the loaded user data's; it arrives with the first user data.
    controller.listen(this, [this, &controller](const HomeState&) { m_principal->setPrincipal(controller.principalId()); });
}

void HomeDesktopNav::setActive(int id)
{
    for (int i = 0; i < m_items.size(); ++i)
        m_items[i]->setSelected(m_menus[i].id == id);
}

void HomeDesktopNav::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::color(AppColors::panelBlack));
}

} // namespace qn
