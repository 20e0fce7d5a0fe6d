#include "feature/shell/home_desktop_view.h"

#include "feature/activity/activity_page.h"
#include "feature/dashboard/presentation/dashboard_page.h"
#include "feature/shell/home_desktop_nav.h"
#include "feature/profile/profile_page.h"
#include "feature/referral/presentation/referral_page.h"
#include "feature/rewards/presentation/reward_page.h"
#include "feature/widgets/responsive.h"
#include "feature/widgets/rounded_image.h"
#include "feature/widgets/text_view.h"
#include "theme/metrics.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace qn {

HomeDesktopView::HomeDesktopView(TwitterEntity twitter, std::function<void()> onLogout, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("homeDesktopView"));
    m_menus = {
        {1, QCoreApplication::translate("Shell", "Dashboard"), [] { return static_cast<QWidget*>(new DashboardPage); },
         QStringLiteral("assets/icons/ic_quenlo.svg")},
        {2, QCoreApplication::translate("Shell", "Reward History"), [] { return static_cast<QWidget*>(new RewardPage); }, QStringLiteral("assets/icons/ic_history.svg")},
        {3, QCoreApplication::translate("Shell", "Referral Program"), [] { return static_cast<QWidget*>(new ReferralPage); }, QStringLiteral("assets/icons/ic_gift.svg")},
        {4, QCoreApplication::translate("Shell", "Activity"), [] { return static_cast<QWidget*>(new ActivityPage); }, QStringLiteral("assets/icons/ic_activity.svg")},
    };
    // A separate "Dashboard" entry: entries are compared by id.
    m_activeMenu = m_menus.first();

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_nav = new HomeDesktopNav(m_menus, m_activeMenu.id, [this](const DesktopMenu& menu) { onChangeMenu(menu); }, std::move(onLogout), this);
    row->addWidget(m_nav);

    m_main = new QWidget(this);
    m_main->setObjectName(QStringLiteral("homeMainArea"));
    auto* column = new QVBoxLayout(m_main);
    column->setContentsMargins(Metrics::mainAreaPadding, Metrics::mainAreaTopPadding, Metrics::mainAreaPadding, 0);
    column->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setSpacing(0);
    m_title = new TextView(m_activeMenu.title, labelRegular(TextSize::display), m_main);
    m_title->setObjectName(QStringLiteral("pageTitle"));
    m_title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    header->addWidget(m_title, 1, Qt::AlignVCenter);
    m_handle = new TextView(QStringLiteral("@") + twitter.screenName, urbanistSemiBold(TextSize::subtitle), m_main);
    m_handle->setObjectName(QStringLiteral("accountHandle"));
    header->addWidget(m_handle, 0, Qt::AlignVCenter);
    header->addSpacing(Metrics::inlineGap);
    m_avatar = new RoundedImage(twitter.thumbnail, Metrics::iconButtonSize, m_main);
    m_avatar->setObjectName(QStringLiteral("accountAvatar"));
    m_avatar->setAccessibleName(QCoreApplication::translate("Shell", "Profile"));
    m_avatar->setAction([this] { ProfilePage::push(this); });
    header->addWidget(m_avatar, 0, Qt::AlignVCenter);
    column->addLayout(header);
    column->addSpacing(Metrics::sectionGap);
    m_page = m_activeMenu.page();
    m_page->setParent(m_main);
    column->addWidget(m_page, 1);
    row->addWidget(m_main, 1);
}

void HomeDesktopView::setTwitter(const TwitterEntity& twitter)
{
    m_handle->setText(QStringLiteral("@") + twitter.screenName);
    m_avatar->setAddress(twitter.thumbnail);
}

int HomeDesktopView::sideBarWidth() const
{
    return windowWidth(this) >= Metrics::wideSideBarFrom ? Metrics::sideBarWidth : Metrics::narrowSideBarWidth;
}

void HomeDesktopView::onChangeMenu(const DesktopMenu& menu)
{
    if (menu.id == m_activeMenu.id)
        return;
    QWidget* next = menu.page();
    m_activeMenu = menu;
    m_nav->setActive(menu.id);
    m_title->setText(menu.title);
    auto* column = static_cast<QVBoxLayout*>(m_main->layout());
    next->setParent(m_main);
    if (m_page) {
        column->replaceWidget(m_page, next);
        m_page->hide();
        m_page->deleteLater();
    } else {
        column->addWidget(next, 1);
    }
    m_page = next;
    next->show();
}

void HomeDesktopView::resizeEvent(QResizeEvent* event)
{
    m_nav->setFixedWidth(sideBarWidth());
    QWidget::resizeEvent(event);
}

} // namespace qn
