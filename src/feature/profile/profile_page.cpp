#include "feature/profile/profile_page.h"

#include "feature/profile/node_settings_card.h"
#include "feature/profile/proxy_card.h"

#include "core/async/spawn.h"
#include "core/injection/service_registry.h"
#include "core/navigation/navigator.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "feature/activity/activity_page.h"
#include "feature/app/presentation/app_controller.h"
#include "feature/auth/presentation/views/auth_internet_identity.h"
#include "feature/dashboard/presentation/views/mobile_dashboard_view.h"
#include "feature/node/home_controller.h"
#include "feature/referral/presentation/referral_page.h"
#include "feature/rewards/presentation/reward_page.h"
#include "feature/widgets/app_version.h"
#include "feature/widgets/default_menu_item.h"
#include "feature/widgets/narrow_page.h"
#include "feature/widgets/panel.h"
#include "feature/widgets/principal_id.h"
#include "feature/widgets/rounded_image.h"
#include "feature/widgets/text_view.h"
#include "feature/widgets/twitter_status.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace qn {

namespace {
constexpr int kCardsMaxWidth = 640;
} // namespace

ProfileView::ProfileView(const AppState& state, std::function<void()> onLogout, std::function<void()> refresh, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("profileView"));
    const NarrowPage frame(this, {});
    QWidget* body = frame.body();
    QVBoxLayout* column = frame.column();

    // On a wide window the cards keep a readable width, centred under the header.
    auto* cards = new QWidget(body);
    cards->setMaximumWidth(kCardsMaxWidth);
    cards->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* cardsColumn = new QVBoxLayout(cards);
    cardsColumn->setContentsMargins(0, 0, 0, 0);
    cardsColumn->setSpacing(Metrics::sectionGap);
    column->addWidget(cards, 0, Qt::AlignHCenter);

    auto* account = new Panel(AppColors::color(AppColors::panelBlack), Metrics::cardRadius, cards);
    auto* accountColumn = new QVBoxLayout(account);
    accountColumn->setContentsMargins(Metrics::cardPadding, Metrics::cardPadding, Metrics::cardPadding, Metrics::cardPadding);
    accountColumn->setSpacing(0);
    auto* who = new QHBoxLayout;
    who->setSpacing(Metrics::inlineGap);
    m_avatar = new RoundedImage(QString(), Metrics::largeAvatarSize, account);
    who->addWidget(m_avatar);
    m_handle = new TextView(QString(), urbanistRegular(TextSize::subtitle), account);
    m_handle->setObjectName(QStringLiteral("profileHandle"));
    who->addWidget(m_handle, 1);
    accountColumn->addLayout(who);
    accountColumn->addSpacing(Metrics::largeGap);
    accountColumn->addWidget(new TwitterStatus(account));
    m_principalGap = new QWidget(account);
    m_principalGap->setFixedHeight(Metrics::sectionGap);
    accountColumn->addWidget(m_principalGap);
    m_principal = new PrincipalId(QString(), account);
    accountColumn->addWidget(m_principal);
    cardsColumn->addWidget(account);

    auto* menu = new Panel(AppColors::color(AppColors::panelBlack), Metrics::cardRadius, cards);
    auto* menuColumn = new QVBoxLayout(menu);
    menuColumn->setContentsMargins(Metrics::cardPadding, Metrics::cardPadding, Metrics::cardPadding, Metrics::cardPadding);
    menuColumn->setSpacing(Metrics::sectionGap);
    struct Entry {
        QString title;
        QString icon;
        QString name;
        std::function<void()> action;
    };
    const Entry entries[] = {
        {QCoreApplication::translate("Profile", "Dashboard"), QStringLiteral("assets/icons/ic_quenlo.svg"), QStringLiteral("profileDashboard"),
         [this, refresh] { MobileDashboardView::push(this, refresh); }},
        {QCoreApplication::translate("Profile", "Reward History"), QStringLiteral("assets/icons/ic_history.svg"), QStringLiteral("profileRewardHistory"),
         [this] { RewardPage::push(this); }},
        {QCoreApplication::translate("Profile", "Referral Program"), QStringLiteral("assets/icons/ic_gift.svg"), QStringLiteral("profileReferral"),
         [this] { ReferralPage::push(this); }},
        {QCoreApplication::translate("Profile", "Activity"), QStringLiteral("assets/icons/ic_activity.svg"), QStringLiteral("profileActivity"),
         [this] { ActivityPage::push(this); }},
        {QCoreApplication::translate("Profile", "Logout"), QStringLiteral("assets/icons/ic_logout.svg"), QStringLiteral("profileLogout"), onLogout},
    };
    for (const Entry& entry : entries) {
        auto* item = new DefaultMenuItem(entry.title, entry.icon, entry.action, false, menu);
        item->setObjectName(entry.name);
        menuColumn->addWidget(item);
    }
    cardsColumn->addWidget(menu);
    cardsColumn->addWidget(new NodeSettingsCard(cards));
    cardsColumn->addWidget(new NodeLimitsCard(cards));
    cardsColumn->addWidget(new NotificationSettingsCard(cards));
    cardsColumn->addWidget(new ProxyCard(cards));
    column->addSpacing(Metrics::sectionGap);
    column->addStretch(1);
    m_version = new AppVersion(body);
    column->addWidget(m_version);
    column->addSpacing(Metrics::sectionGap);
    setState(state);
}

void ProfileView::setState(const AppState& state)
{
    m_avatar->setAddress(state.twitter ? state.twitter->thumbnail : QString());
    m_handle->setText(QStringLiteral("@") + (state.twitter ? state.twitter->screenName : QString()));
    const bool hasIdentity = state.iid.has_value();
    m_principalGap->setVisible(hasIdentity);
    m_principal->setVisible(hasIdentity);
    if (hasIdentity)
        m_principal->setPrincipal(state.iid->principal);
}

ProfilePage::ProfilePage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("profilePage"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    AppController& controller = ServiceRegistry::instance().get<AppController>();
    present(controller.state());
    controller.listen(this, [this](const AppState& state) { present(state); });
}

void ProfilePage::present(const AppState& state)
{
    const bool signedIn = state.isLoggedIn && state.twitter.has_value();
    if (signedIn && m_view) {
        m_view->setState(state);
        return;
    }
    if (!signedIn && m_signIn)
        return;
    AppController& controller = ServiceRegistry::instance().get<AppController>();
    QWidget* next = nullptr;
    if (signedIn) {
        m_view = new ProfileView(
            state, [&controller] { spawn(controller.onLogout()); },
            [] { spawn(ServiceRegistry::instance().get<HomeController>().getChartData()); }, this);
        next = m_view;
    } else {
        // The sign-in view without a second deep-link listener: the root's sign-in page has one.
        m_signIn = new AuthInternetIdentityView([&controller] { spawn(controller.internetIdentityLogin()); }, this);
        next = m_signIn;
    }
    for (QWidget* old : {static_cast<QWidget*>(m_view), m_signIn.data()}) {
        if (old && old != next) {
            layout()->removeWidget(old);
            old->hide();
            old->deleteLater();
        }
    }
    layout()->addWidget(next);
}

void ProfilePage::push(QWidget* context)
{
    if (Navigator* navigator = Navigator::of(context))
        navigator->push(new ProfilePage);
}

} // namespace qn
