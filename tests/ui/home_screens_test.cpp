// The home frame and the dashboard, offscreen, fed with node states: layouts by window width, the
// On/Off control's rules, the status pill, the figures before any data, and the reward chart.
#include "app_fixture.h"
#include "fakes.h"
#include "home/home_fakes.h"

#include "core/injection/service_registry.h"
#include "core/platform/app_info.h"
#include "core/platform/platform.h"
#include "core/storage/secure_storage.h"
#include "feature/app/data/auth_local_data_source.h"
#include "feature/dashboard/presentation/dashboard_page.h"
#include "feature/dashboard/presentation/views/balance_info.h"
#include "feature/dashboard/presentation/views/desktop_application_status.h"
#include "feature/dashboard/presentation/views/desktop_balance_container.h"
#include "feature/dashboard/presentation/views/earning_container.h"
#include "feature/dashboard/presentation/views/row_text.h"
#include "feature/dashboard/presentation/views/total_earning.h"
#include "feature/dashboard/presentation/views/ws_connect_container.h"
#include "feature/node/home_controller.h"
#include "feature/node/node_switch.h"
#include "feature/referral/data/referral_repository.h"
#include "feature/referral/presentation/referral_controller.h"
#include "feature/rewards/presentation/reward_controller.h"
#include "feature/dashboard/presentation/views/desktop_reward_statistic.h"
#include "feature/dashboard/presentation/views/reward_bar_chart.h"
#include "feature/shell/home_desktop_nav.h"
#include "feature/shell/home_desktop_view.h"
#include "feature/shell/home_mobile_view.h"
#include "feature/shell/home_view.h"
#include "feature/widgets/default_button.h"
#include "feature/widgets/default_menu_item.h"
#include "feature/widgets/quenlo_points.h"
#include "feature/widgets/status_pill.h"
#include "feature/widgets/text_view.h"

#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

namespace qn {
namespace {

HomeState nodeState(const NodeStatus& node) { return HomeState{}.copyWith({.node = node}); }

class HomeScreensTest : public test::AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        Platform::registerAppInfo(std::make_shared<test::FixedVersion>());
        storage = std::make_unique<SecureStorage>(store);
        authLocal = std::make_unique<AuthLocalDataSource>(*storage);
        auto home = std::make_shared<HomeController>(repository, scraper, *authLocal);
        ServiceRegistry::instance().registerSingleton<HomeController>(home);
        ServiceRegistry::instance().registerSingleton<RewardController>(std::make_shared<RewardController>(repository));
        ServiceRegistry::instance().registerSingleton<ReferralController>(std::make_shared<ReferralController>(*home, referrals));
        // The node's one switch, as the home frame holds it: every control's tap is recorded.
        auto nodeSwitch = std::make_shared<NodeSwitch>(*home);
        nodeSwitch->attach(&switchOwner, [] { return std::make_shared<test::FakeWebView>(); });
        QObject::connect(nodeSwitch.get(), &NodeSwitch::switched, &switchOwner, [this](bool on) { toggles << on; });
        ServiceRegistry::instance().registerSingleton<NodeSwitch>(nodeSwitch);
    }
    void TearDown() override
    {
        window.reset();
        AppFixture::TearDown();
    }
    // `content` alone in a window of `width`.
    template <typename T>
    T* show(T* content, int width, int height = 900)
    {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content);
        window->resize(width, height);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        processEvents();
        return content;
    }

    test::FakeHomeRepository repository;
    test::FakeScrapService scraper;
    struct NoReferrals final : ReferralRepository {
        QCoro::Task<Result<ReferralStatsEntity>> getReferralStats() override { co_return ReferralStatsEntity{}; }
    } referrals;
    std::unique_ptr<SecureStorage> storage;
    std::unique_ptr<AuthLocalDataSource> authLocal;
    std::unique_ptr<QWidget> window;
    QObject switchOwner;
    QList<bool> toggles;
};

TEST_F(HomeScreensTest, WindowWidthChoosesTheLayoutAndTheSideBar)
{
    struct Case {
        int width;
        bool wide;
        int sideBar;
    };
    for (const Case c : {Case{749, false, 0}, Case{750, true, 250}, Case{1000, true, 250}, Case{1001, true, 400}}) {
        auto* view = show(new HomeView(TwitterEntity{}, [] {}), c.width);
        EXPECT_EQ(view->isWide(), c.wide) << c.width;
        if (c.wide) {
            ASSERT_NE(view->desktopView(), nullptr);
            EXPECT_EQ(view->desktopView()->nav()->width(), c.sideBar) << c.width;
            EXPECT_EQ(view->mobileView(), nullptr);
        } else {
            EXPECT_NE(view->mobileView(), nullptr);
        }
    }
}

TEST_F(HomeScreensTest, ResizingAcrossTheBreakpointSwitchesAndTheWideLayoutStartsAfresh)
{
    auto* view = show(new HomeView(TwitterEntity{}, [] {}), 1200);
    HomeDesktopView* desktop = view->desktopView();
    ASSERT_NE(desktop, nullptr);
    EXPECT_EQ(desktop->activeMenu().id, 1);
    QWidget* dashboard = desktop->activePage();
    // The same entry keeps its page; another entry starts afresh.
    QTest::mouseClick(desktop->nav()->items().at(0), Qt::LeftButton);
    EXPECT_EQ(desktop->activePage(), dashboard);
    QTest::mouseClick(desktop->nav()->items().at(1), Qt::LeftButton);
    EXPECT_EQ(desktop->activeMenu().id, 2);
    EXPECT_NE(desktop->activePage(), dashboard);
    EXPECT_TRUE(desktop->nav()->items().at(1)->isSelected());
    EXPECT_FALSE(desktop->nav()->items().at(0)->isSelected());
    EXPECT_EQ(desktop->findChild<TextView*>(QStringLiteral("pageTitle"))->text(), QStringLiteral("Reward History"));

    window->resize(700, 900);
    processEvents();
    EXPECT_FALSE(view->isWide());
    window->resize(1200, 900);
    processEvents();
    ASSERT_TRUE(view->isWide());
    EXPECT_EQ(view->desktopView()->activeMenu().id, 1) << "back on Dashboard";
}

TEST_F(HomeScreensTest, DashboardArrangementAndControlHeightFollowTheWidth)
{
    for (const auto& [width, oneRow] : {std::pair{1400, false}, std::pair{1401, true}}) {
        auto* view = show(new DashboardView([] {}), width);
        EXPECT_EQ(view->isOneRow(), oneRow) << width;
        const QRect total = view->totalBalance()->geometry();
        const QRect status = view->status()->geometry();
        if (oneRow) {
            EXPECT_EQ(status.top(), total.top());
            EXPECT_NEAR(status.width(), total.width(), 2);
        } else {
            EXPECT_GT(status.top(), total.bottom());
            EXPECT_GT(status.width(), total.width() * 2);
        }
        EXPECT_EQ(view->status()->control()->onButton()->height(), oneRow ? 30 : 44) << width;
    }
}

TEST_F(HomeScreensTest, OnAndOffFollowTheRules)
{
    struct Case {
        bool running;
        bool connecting;
        QList<bool> onThenOff; // what tapping "On" and then "Off" asks for
        bool onHighlighted;
    };
    const Case cases[] = {
        {false, false, {true}, false},  // stopped: On starts, Off does nothing
        {false, true, {false}, true},   // connecting: On does nothing, Off stops
        {true, false, {false}, true},   // running: On does nothing, Off stops
    };
    for (const Case& c : cases) {
        auto* control = show(new WsConnectContainer(44), 600);
        control->setStatus(c.running, c.connecting);
        toggles.clear();
        QTest::mouseClick(control->onButton(), Qt::LeftButton);
        QTest::mouseClick(control->offButton(), Qt::LeftButton);
        EXPECT_EQ(toggles, c.onThenOff) << c.running << c.connecting;
        const QColor green(0x00, 0xF2, 0x52);
        const QColor red(0xFF, 0x46, 0x00);
        EXPECT_EQ(control->onButton()->buttonStyle().fillColor == green, c.onHighlighted);
        EXPECT_EQ(control->offButton()->buttonStyle().fillColor == red, !c.onHighlighted);
        EXPECT_EQ(control->onButton()->isLoading(), c.connecting) << "the spinner shows while connecting";
        EXPECT_FALSE(control->offButton()->isLoading());
    }
}

TEST_F(HomeScreensTest, StatusPillFollowsTheNode)
{
    auto* status = show(new DesktopApplicationStatus, 500);
    struct Case {
        NodeStatus node;
        const char* text;
        QRgb fill;
        bool pausedNotice;
    };
    const Case cases[] = {
        {NodeStatus::off(), "Disconnected", 0xFFFF4600, false},
        {NodeStatus::connecting(), "Connecting...", 0xFFE58728, false},
        {NodeStatus::retrying(QStringLiteral("the job channel was lost")), "Connecting...", 0xFFE58728, false},
        {NodeStatus::offline(QStringLiteral("no network")), "Connecting...", 0xFFE58728, false},
        {NodeStatus::on(), "Connected", 0xFF00F252, false},
        {NodeStatus::paused(QStringLiteral("on battery power")), "Connected", 0xFF00F252, true},
    };
    for (const Case& c : cases) {
        status->setState(nodeState(c.node));
        processEvents();
        EXPECT_EQ(status->pill()->text(), QString::fromLatin1(c.text)) << c.node.text().toStdString();
        EXPECT_EQ(status->pill()->fill().rgba(), c.fill) << c.node.text().toStdString();
        EXPECT_EQ(status->findChild<QWidget*>(QStringLiteral("pausedNotice"))->isVisible(), c.pausedNotice) << c.node.text().toStdString();
    }
    HomeState figures = HomeState{}.copyWith({.internetSpeed = 7.5, .internetPing = 42});
    status->setState(figures);
    EXPECT_EQ(status->networkQuality()->value(), QStringLiteral("7.50Mbps"));
    EXPECT_EQ(status->ping()->value(), QStringLiteral("42ms"));
}

TEST_F(HomeScreensTest, FiguresBeforeAnyUserDataAndUptimeForms)
{
    auto* dashboard = show(new DashboardView([] {}), 1440);
    EXPECT_EQ(dashboard->totalBalance()->points()->valueText(), QStringLiteral("0"));
    EXPECT_EQ(dashboard->totalBalance()->uptimeLine()->text(), QStringLiteral("Uptime: D:00 H:00 M:00"));
    EXPECT_EQ(dashboard->todaysEarnings()->uptimeLine()->text(), QStringLiteral("Uptime: H:00 M:00"));
    EXPECT_FALSE(dashboard->chart()->isVisible()) << "no chart (and no chart title) without rows";

    UserDataEntity user;
    user.todayUptime = QStringLiteral("25:10:00");
    user.balance = 1234.5;
    dashboard->setState(HomeState{}.copyWith({.userDataEntity = user}));
    EXPECT_EQ(dashboard->todaysEarnings()->uptimeLine()->text(), QStringLiteral("Uptime: H:01 M:10"));
    EXPECT_EQ(dashboard->totalBalance()->points()->valueText(), QStringLiteral("1,234.50"));

    auto* earnings = show(new EarningContainer, 600);
    earnings->setState(HomeState{}.copyWith({.userDataEntity = user}));
    EXPECT_EQ(earnings->uptime()->value(), QStringLiteral("D:01 H:01 M:10")) << "the narrow home shows the day form";

    auto* balance = show(new DesktopBalanceContainer, 600);
    EXPECT_EQ(balance->totalUptime()->text(), QStringLiteral("Uptime: 0 days, 0 hrs, 0 mins"));
    EXPECT_EQ(balance->todayUptime()->text(), QStringLiteral("Uptime: 0 days, 0 hrs, 0 mins"));

    // The narrow home's figures are shown whole, not cut.
    auto* total = show(new TotalEarning, 568);
    total->setState(HomeState{}.copyWith({.internetSpeed = 186.05, .internetPing = 4}));
    processEvents();
    EXPECT_EQ(total->networkQuality()->value(), QStringLiteral("186.05Mbps"));
    for (auto* text : total->networkQuality()->findChildren<TextView*>())
        EXPECT_GE(text->width(), text->sizeHint().width()) << text->text().toStdString();
}

QList<ChartEntity> rows(int count)
{
    QList<ChartEntity> list;
    for (int i = 0; i < count; ++i) {
        ChartEntity row;
        row.date = QDate(2026, 12, 1).addDays(i).toString(Qt::ISODate);
        row.jobRewards = 2 + i % 5;
        row.uptimeRewards = i % 3;
        row.totalRewards = row.jobRewards + row.uptimeRewards;
        list << row;
    }
    return list;
}

TEST_F(HomeScreensTest, ChartStartsAtTheRightEndAndShowsTheHoveredBreakdownInsideIt)
{
    auto* card = show(new DesktopRewardStatistic([] {}), 600, 700);
    card->setRows(rows(16));
    processEvents();
    RewardBarChart* chart = card->chart();
    EXPECT_EQ(chart->width(), 16 * 70);
    QScrollBar* bar = card->scrollArea()->horizontalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum()) << "the last days are shown first";
    EXPECT_TRUE(bar->isVisible());

    for (const int index : {0, 7, 15}) {
        const QPointF at = chart->barRect(index).center();
        QMouseEvent move(QEvent::MouseMove, at, chart->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(chart, &move);
        EXPECT_EQ(chart->touchedIndex(), index);
        const QRectF box = chart->tooltipRect(index);
        ASSERT_FALSE(box.isEmpty());
        EXPECT_GE(box.left(), 0) << index;
        EXPECT_LE(box.right(), chart->width()) << index;
        EXPECT_GE(box.top(), 0) << index;
        EXPECT_LE(box.width(), 200);
    }
    // The first and last bars sit near the edges: their breakdowns are pushed inside.
    QMouseEvent first(QEvent::MouseMove, chart->barRect(0).center(), chart->mapToGlobal(chart->barRect(0).center()), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(chart, &first);
    EXPECT_DOUBLE_EQ(chart->tooltipRect(0).left(), 0) << "clamped at the left end";
    QMouseEvent last(QEvent::MouseMove, chart->barRect(15).center(), chart->mapToGlobal(chart->barRect(15).center()), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(chart, &last);
    EXPECT_DOUBLE_EQ(chart->tooltipRect(15).right(), chart->width()) << "clamped at the right end";
    EXPECT_EQ(chart->breakdownText(1), QStringLiteral("Uptime Earnings: 1\nTask Earnings: 3\n\nTotal: 4"));

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(chart, &leave);
    EXPECT_EQ(chart->touchedIndex(), -1) << "leaving turns the breakdown back into the label";
}

TEST_F(HomeScreensTest, ChartEdgeCases)
{
    auto* card = show(new DesktopRewardStatistic([] {}), 800, 700);
    QList<ChartEntity> one = rows(1);
    one[0].date = QStringLiteral("not a date");
    card->setRows(one);
    processEvents();
    RewardBarChart* chart = card->chart();
    EXPECT_EQ(chart->width(), 70) << "a single row gives a 70-wide chart";
    EXPECT_EQ(chart->mapTo(card->scrollArea(), QPoint(chart->width(), 0)).x(), card->scrollArea()->viewport()->width())
        << "at the card's right edge";

    QList<ChartEntity> zeros = rows(3);
    for (ChartEntity& r : zeros)
        r.totalRewards = r.jobRewards = r.uptimeRewards = 0;
    card->setRows(zeros);
    EXPECT_DOUBLE_EQ(chart->maxY(), 1.0) << "a safe range when every total is 0";
    EXPECT_DOUBLE_EQ(chart->barRect(1).height(), 0);
    EXPECT_TRUE(chart->tooltipRect(1).isEmpty()) << "no label and no breakdown for a zero total";

    QList<ChartEntity> onlyTotal = rows(2);
    onlyTotal[1].jobRewards = onlyTotal[1].uptimeRewards = 0;
    onlyTotal[1].totalRewards = 5;
    card->setRows(onlyTotal);
    EXPECT_EQ(chart->breakdownText(1), QStringLiteral("\nTotal: 5"));
}

} // namespace
} // namespace qn
