// The home frame and the dashboard, offscreen, fed with node states: layouts by window width, the
// On/Off control's rules, the status pill, the figures before any data, and the reward chart.
#include "app_fixture.h"
#include "fakes.h"
#include "home/home_fakes.h"

#include "core/injection/service_registry.h"
#include "core/overlay/loading_overlay.h"
#include "app/app.h"
#include "core/platform/app_info.h"
#include "core/platform/platform.h"
#include "core/storage/secure_storage.h"
#include "core/network/proxy_config.h"
#include "feature/dashboard/presentation/views/paused_notice.h"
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

#include <QApplication>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

namespace qn {
namespace {

// Starts from a default HomeState and replaces the node alone, so a test of the pill carries no
// user data or figures of its own.
HomeState nodeState(const NodeStatus& node) { return HomeState{}.copyWith({.node = node}); }

// Builds the services the screens look up, in the order they need one another, on top of fake
// network parts. A test then puts one widget into a window with show() and reads the widget's
// state; taps on the node's switch end up in `toggles`.
class HomeScreensTest : public test::AppFixture {
protected:
    void SetUp() override
    {
        // The base goes first here and last in TearDown, so what this fixture builds lives inside
        // the base's setup.
        AppFixture::SetUp();
        Platform::registerAppInfo(std::make_shared<test::FixedVersion>());
        // The order matters from here on: AuthLocalDataSource is built on the storage,
        // HomeController on that source, and the referral controller and the switch on the
        // HomeController.
        storage = std::make_unique<SecureStorage>(store);
        authLocal = std::make_unique<AuthLocalDataSource>(*storage);
        auto home = std::make_shared<HomeController>(repository, scraper, *authLocal);
        ServiceRegistry::instance().registerSingleton<HomeController>(home);
        ServiceRegistry::instance().registerSingleton<RewardController>(std::make_shared<RewardController>(repository));
        ServiceRegistry::instance().registerSingleton<ReferralController>(std::make_shared<ReferralController>(*home, referrals));
        // The node's one switch, as the home frame holds it: every control's tap is recorded.
        auto nodeSwitch = std::make_shared<NodeSwitch>(*home);
        // The factory hands out fake web views, so turning the node on in a test brings up no real
        // browser page.
        nodeSwitch->attach(&switchOwner, [] { return std::make_shared<test::FakeWebView>(); });
        // `switchOwner` is the connection's context object: when it is destroyed the connection
        // ends, and the lambda, which holds `this`, is no longer called.
        QObject::connect(nodeSwitch.get(), &NodeSwitch::switched, &switchOwner, [this](bool on) { toggles << on; });
        ServiceRegistry::instance().registerSingleton<NodeSwitch>(nodeSwitch);
    }
    void TearDown() override
    {
        // The window goes while the registered services are still in place, since its widgets may
        // use them until they are destroyed.
        window.reset();
        AppFixture::TearDown();
    }
    // `content` alone in a window of `width`.
    template <typename T>
    T* show(T* content, int width, int height = 900)
    {
        // Replaces the window of an earlier show() and deletes it with its content, so pointers
        // into the former content must not be used after the next show().
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        // Without margins the content gets exactly the window's width, which lets the tests hit a
        // breakpoint to the pixel.
        layout->setContentsMargins(0, 0, 0, 0);
        // The layout makes `content` a child of the window, which then owns it; that is why
        // callers pass a bare `new`.
        layout->addWidget(content);
        window->resize(width, height);
        window->show();
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function
        // returning a pointer cannot do.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Lets the pending layout and show events run, so that sizes and visibility are settled
        // when the caller reads them.
        processEvents();
        return content;
    }

    // The fakes are declared before the members built later in SetUp, so they are destroyed after
    // them.
    test::FakeHomeRepository repository;
    test::FakeScrapService scraper;
    // A referral source that answers with default stats and awaits nothing, so a referral page can
    // load without a network.
    struct NoReferrals final : ReferralRepository {
        QCoro::Task<Result<ReferralStatsEntity>> getReferralStats() override { co_return ReferralStatsEntity{}; }
    } referrals;
    std::unique_ptr<SecureStorage> storage;
    std::unique_ptr<AuthLocalDataSource> authLocal;
    std::unique_ptr<QWidget> window;
    QObject switchOwner;
    // What the switch was asked for, in the order of the taps: true for on, false for off.
    QList<bool> toggles;
};

TEST_F(HomeScreensTest, WindowWidthChoosesTheLayoutAndTheSideBar)
{
    // Both sides of each step: 749 and 750 around the change of layout, 1000 and 1001 around the
    // change of the side bar from 250 to 400. `sideBar` is not read for the narrow case, so its 0
    // says nothing.
    struct Case {
        int width;
        bool wide;
        int sideBar;
    };
    for (const Case c : {Case{749, false, 0}, Case{750, true, 250}, Case{1000, true, 250}, Case{1001, true, 400}}) {
        auto* view = show(new HomeView(TwitterEntity{}, [] {}), c.width);
        EXPECT_EQ(view->isWide(), c.wide) << c.width;
        if (c.wide) {
            // Fatal, because the next line dereferences the pointer.
            ASSERT_NE(view->desktopView(), nullptr);
            EXPECT_EQ(view->desktopView()->nav()->width(), c.sideBar) << c.width;
            // One layout exists at a time: the wide frame has no mobile view beside it.
            EXPECT_EQ(view->mobileView(), nullptr);
        } else {
            EXPECT_NE(view->mobileView(), nullptr);
        }
    }
}

// The side bar: a click on an entry takes the keyboard's focus with it (Space then works that
// entry, not the first one), and the keyboard's focus looks unlike the selection: a ring the
// keyboard brings, yellow for the selected entry.
TEST_F(HomeScreensTest, SideBarFocusFollowsTheClickAndLooksUnlikeTheSelection)
{
    // In the app, with its loading overlay: the reward history's first load shows it (and the
    // overlay takes the focus while it blocks the window).
    LoadingOverlay::configure(LoadingOverlayStyle{});
    // Kept in its own variable because show() returns the MyApp around it, while the checks below
    // need the HomeView.
    auto* view = new HomeView(TwitterEntity{}, [] {});
    show(new MyApp(view), 1440);
    // QApplication::focusWidget() and hasFocus() answer for the active window, so without
    // activation the checks on the focus would fail whatever the side bar did.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    HomeDesktopView* desktop = view->desktopView();
    ASSERT_NE(desktop, nullptr);
    auto* dashboard = desktop->findChild<DefaultMenuItem*>(QStringLiteral("menu_1"));
    auto* rewards = desktop->findChild<DefaultMenuItem*>(QStringLiteral("menu_2"));
    auto* referral = desktop->findChild<DefaultMenuItem*>(QStringLiteral("menu_3"));
    ASSERT_TRUE(dashboard && rewards && referral);
    dashboard->setFocus(Qt::OtherFocusReason); // where the focus was before the click

    QTest::mouseClick(rewards, Qt::LeftButton);
    processEvents();
    // The focus can be judged once the overlay has given it back; the second round of events
    // handles what its closing left in the queue.
    ASSERT_TRUE(test::waitUntil([] { return !LoadingOverlay::isShown(); }));
    processEvents();
    EXPECT_TRUE(rewards->isSelected());
    EXPECT_EQ(QApplication::focusWidget(), rewards) << "the focus follows the click";
    EXPECT_FALSE(dashboard->hasFocus());
    EXPECT_FALSE(rewards->showsFocusRing()) << "after a click the entry shows its selection only";
    // The key goes to whichever widget has the focus, not to `rewards` by name: had the focus
    // stayed on the first entry, Space would select Dashboard and the two checks below would fail.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    processEvents();
    EXPECT_TRUE(rewards->isSelected()) << "Space works the focused entry";
    EXPECT_FALSE(dashboard->isSelected());

    // Tab moves the focus on to the next entry but must not open it, so focus and selection now
    // sit on two different entries.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    processEvents();
    EXPECT_EQ(QApplication::focusWidget(), referral);
    EXPECT_TRUE(referral->showsFocusRing()) << "the keyboard's focus shows as a ring";
    EXPECT_FALSE(referral->isSelected()) << "and is not the selection";
    EXPECT_TRUE(rewards->isSelected());
}

TEST_F(HomeScreensTest, ResizingAcrossTheBreakpointSwitchesAndTheWideLayoutStartsAfresh)
{
    auto* view = show(new HomeView(TwitterEntity{}, [] {}), 1200);
    HomeDesktopView* desktop = view->desktopView();
    ASSERT_NE(desktop, nullptr);
    // Menu ids start at 1 while items() counts from 0: items().at(0) is the entry with id 1,
    // items().at(1) the one with id 2.
    EXPECT_EQ(desktop->activeMenu().id, 1);
    // Kept for comparing addresses only; the page is not used through this pointer after another
    // entry is chosen.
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

    // 700 is below the 750 breakpoint and 1200 above it. The selection before this is Reward
    // History (id 2), so finding id 1 at the end shows that it was not carried over.
    window->resize(700, 900);
    processEvents();
    EXPECT_FALSE(view->isWide());
    window->resize(1200, 900);
    processEvents();
    ASSERT_TRUE(view->isWide());
    // The desktop view is asked for again, as the earlier `desktop` pointer belongs to the layout
    // from before the switch.
    EXPECT_EQ(view->desktopView()->activeMenu().id, 1) << "back on Dashboard";
}

TEST_F(HomeScreensTest, DashboardArrangementAndControlHeightFollowTheWidth)
{
    // The last width with stacked cards and the first with one row. The DashboardView stands alone
    // here, without a side bar, so these are its own widths and not those of the app's window.
    for (const auto& [width, oneRow] : {std::pair{1400, false}, std::pair{1401, true}}) {
        auto* view = show(new DashboardView([] {}), width);
        EXPECT_EQ(view->isOneRow(), oneRow) << width;
        const QRect total = view->totalBalance()->geometry();
        const QRect status = view->status()->geometry();
        if (oneRow) {
            EXPECT_EQ(status.top(), total.top());
            // Two pixels of tolerance, for a row that does not divide evenly.
            EXPECT_NEAR(status.width(), total.width(), 2);
        } else {
            // Stacked, the status lies below the total balance and is more than twice as wide, so
            // the balance card takes less than half of the width.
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
        // Both taps are made in each case, so the list also shows which of them was ignored.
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
        // Drops the taps of the case before, and anything setStatus() might have reported, so that
        // the list holds this case's two taps alone.
        toggles.clear();
        QTest::mouseClick(control->onButton(), Qt::LeftButton);
        // Tapping On does not itself change the control's status, which comes from setStatus(). In
        // the stopped case Off is tapped right after On and is still ignored: `toggles` is {true},
        // not {true, false}.
        QTest::mouseClick(control->offButton(), Qt::LeftButton);
        EXPECT_EQ(toggles, c.onThenOff) << c.running << c.connecting;
        const QColor green(0x00, 0xF2, 0x52);
        const QColor red(0xFF, 0x46, 0x00);
        // Exactly one of the two buttons is highlighted: On in green while running or connecting,
        // Off in red when stopped.
        EXPECT_EQ(control->onButton()->buttonStyle().fillColor == green, c.onHighlighted);
        EXPECT_EQ(control->offButton()->buttonStyle().fillColor == red, !c.onHighlighted);
        EXPECT_EQ(control->onButton()->isLoading(), c.connecting) << "the spinner shows while connecting";
        EXPECT_FALSE(control->offButton()->isLoading());
    }
}

TEST_F(HomeScreensTest, StatusPillFollowsTheNode)
{
    // One widget goes through all the cases in turn, so a state must also undo what the one before
    // it showed, such as the offline notice when the node comes on.
    auto* status = show(new DesktopApplicationStatus, 500);
    // `fill` is written as 0xAARRGGBB, so the leading FF means opaque. A null `offlineNotice`
    // means that the notice is hidden and its text empty.
    struct Case {
        NodeStatus node;
        const char* text;
        QRgb fill;
        bool pausedNotice;
        const char* offlineNotice = nullptr;
    };
    // Connecting, retrying and offline look the same on the pill; offline alone adds a notice with
    // its reason. A paused node still counts as connected and is told apart by the paused notice.
    const Case cases[] = {
        {NodeStatus::off(), "Disconnected", 0xFFFF4600, false},
        {NodeStatus::connecting(), "Connecting...", 0xFFE58728, false},
        {NodeStatus::retrying(QStringLiteral("the job channel was lost")), "Connecting...", 0xFFE58728, false},
        {NodeStatus::offline(QStringLiteral("no network")), "Connecting...", 0xFFE58728, false, "Offline: no network. The node tries again on its own."},
        {NodeStatus::offline(QStringLiteral("proxy unreachable")), "Connecting...", 0xFFE58728, false,
         "Offline: proxy unreachable. The node tries again on its own."},
        {NodeStatus::on(), "Connected", 0xFF00F252, false},
        {NodeStatus::paused(QStringLiteral("on battery power")), "Connected", 0xFF00F252, true},
    };
    for (const Case& c : cases) {
        status->setState(nodeState(c.node));
        processEvents();
        EXPECT_EQ(status->pill()->text(), QString::fromLatin1(c.text)) << c.node.text().toStdString();
        EXPECT_EQ(status->pill()->fill().rgba(), c.fill) << c.node.text().toStdString();
        EXPECT_EQ(status->findChild<QWidget*>(QStringLiteral("pausedNotice"))->isVisible(), c.pausedNotice) << c.node.text().toStdString();
        EXPECT_EQ(status->offlineNotice()->isVisible(), c.offlineNotice != nullptr) << c.node.text().toStdString();
        // The text is checked as well as the visibility: a hidden notice must not keep the reason
        // of an earlier state.
        EXPECT_EQ(status->offlineNotice()->text(), QString::fromUtf8(c.offlineNotice ? c.offlineNotice : "")) << c.node.text().toStdString();
    }
    // Which proxy carries the connections, its login masked; it follows the setting.
    ProxySettings socks;
    socks.mode = ProxyMode::socks5;
    socks.host = QStringLiteral("exit.example");
    socks.port = 1080;
    socks.user = QStringLiteral("alice");
    socks.password = QStringLiteral("hunter2");
    // No setState() follows: the line must change through ProxyConfig alone. Of the login only the
    // first letter is shown, with three dots for the rest, and the password does not appear.
    ProxyConfig::current().apply(ProxyPlan(socks, EnvironmentProxies()));
    EXPECT_EQ(status->proxyLine()->value(), QStringLiteral("SOCKS5 proxy exit.example:1080 (login a•••)"));
    ProxyConfig::current().apply(ProxyPlan(ProxySettings(), EnvironmentProxies()));
    EXPECT_EQ(status->proxyLine()->value(), QStringLiteral("No proxy")) << "the system setting with no proxy in the environment: the local profile's loopback";
    HomeState figures = HomeState{}.copyWith({.internetSpeed = 7.5, .internetPing = 42});
    // The speed gets two decimals, 7.5 becoming "7.50Mbps", while the ping is a whole number.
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
    // More than 24 hours in one day's figure, to exercise the carry: 25 hours are 1 day and 1
    // hour. The form without days shows H:01 M:10, the form with days D:01 H:01 M:10. The seconds
    // are not shown in either.
    user.todayUptime = QStringLiteral("25:10:00");
    user.balance = 1234.5;
    dashboard->setState(HomeState{}.copyWith({.userDataEntity = user}));
    EXPECT_EQ(dashboard->todaysEarnings()->uptimeLine()->text(), QStringLiteral("Uptime: H:01 M:10"));
    // A balance is grouped by thousands with two decimals, although the figure before any data is
    // a bare "0".
    EXPECT_EQ(dashboard->totalBalance()->points()->valueText(), QStringLiteral("1,234.50"));
    UserDataEntity morning = user;
    morning.todayUptime = QStringLiteral("05:12:00");
    dashboard->setState(HomeState{}.copyWith({.userDataEntity = morning}));
    EXPECT_EQ(dashboard->todaysEarnings()->uptimeLine()->text(), QStringLiteral("Uptime: H:05 M:12"));

    // The narrow home shows today's uptime in the day form.
    auto* earnings = show(new EarningContainer, 600);
    // show() has replaced the window, so `dashboard` is gone from here on.
    EXPECT_EQ(earnings->uptime()->value(), QStringLiteral("D:00 H:00 M:00"));
    earnings->setState(HomeState{}.copyWith({.userDataEntity = user}));
    EXPECT_EQ(earnings->uptime()->value(), QStringLiteral("D:01 H:01 M:10"));
    earnings->setState(HomeState{}.copyWith({.userDataEntity = morning}));
    EXPECT_EQ(earnings->uptime()->value(), QStringLiteral("D:00 H:05 M:12"));

    auto* balance = show(new DesktopBalanceContainer, 600);
    EXPECT_EQ(balance->totalUptime()->text(), QStringLiteral("Uptime: 0 days, 0 hrs, 0 mins"));
    EXPECT_EQ(balance->todayUptime()->text(), QStringLiteral("Uptime: 0 days, 0 hrs, 0 mins"));

    // The narrow home's figures are shown whole, not cut.
    auto* total = show(new TotalEarning, 568);
    total->setState(HomeState{}.copyWith({.internetSpeed = 186.05, .internetPing = 4}));
    // The label widths below are compared after the layout has taken in the new, longer text.
    processEvents();
    EXPECT_EQ(total->networkQuality()->value(), QStringLiteral("186.05Mbps"));
    // A label narrower than its size hint would cut its text, so each text in the line is measured
    // and not just the value read.
    for (auto* text : total->networkQuality()->findChildren<TextView*>())
        EXPECT_GE(text->width(), text->sizeHint().width()) << text->text().toStdString();
}

// Gives `count` consecutive days from 1 December 2026, oldest first, so the last row stands for
// today. The values depend on the index alone: rows(17) is rows(16) plus one day. Row 1 has 3 for
// jobs and 1 for uptime, 4 in total.
QList<ChartEntity> rows(int count)
{
    QList<ChartEntity> list;
    for (int i = 0; i < count; ++i) {
        ChartEntity row;
        row.date = QDate(2026, 12, 1).addDays(i).toString(Qt::ISODate);
        // Runs from 2 to 6 and is never 0, so each row has a bar to hover; the uptime part is 0 in
        // every third row.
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
    // 70 for each day gives 1120, wider than the 600 window, so the chart has to scroll.
    EXPECT_EQ(chart->width(), 16 * 70);
    QScrollBar* bar = card->scrollArea()->horizontalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum()) << "the last days are shown first";
    EXPECT_TRUE(bar->isVisible());

    for (const int index : {0, 7, 15}) {
        const QPointF at = chart->barRect(index).center();
        // The move is sent straight to the chart with no button held, so the real cursor plays no
        // part. sendEvent() delivers before it returns, and the hovered index can be read at once.
        QMouseEvent move(QEvent::MouseMove, at, chart->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(chart, &move);
        EXPECT_EQ(chart->touchedIndex(), index);
        const QRectF box = chart->tooltipRect(index);
        ASSERT_FALSE(box.isEmpty());
        // The box is held inside the whole chart, in the chart's own coordinates, not inside the
        // part scrolled into view.
        EXPECT_GE(box.left(), 0) << index;
        EXPECT_LE(box.right(), chart->width()) << index;
        EXPECT_GE(box.top(), 0) << index;
        EXPECT_LE(box.width(), 200);
    }
    // The first and last bars sit near the edges: their breakdowns are pushed inside.
    QMouseEvent first(QEvent::MouseMove, chart->barRect(0).center(), chart->mapToGlobal(chart->barRect(0).center()), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(chart, &first);
    // Equality, where the loop above asks for "not less than 0": the box must have been pushed
    // against the edge, not merely have fitted.
    EXPECT_DOUBLE_EQ(chart->tooltipRect(0).left(), 0) << "clamped at the left end";
    QMouseEvent last(QEvent::MouseMove, chart->barRect(15).center(), chart->mapToGlobal(chart->barRect(15).center()), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(chart, &last);
    EXPECT_DOUBLE_EQ(chart->tooltipRect(15).right(), chart->width()) << "clamped at the right end";
    // Row 1 of rows(): uptime 1 % 3 = 1, jobs 2 + 1 % 5 = 3, total 4. The text goes by the index
    // passed in, though bar 15 is the one hovered now.
    EXPECT_EQ(chart->breakdownText(1), QStringLiteral("Uptime Earnings: 1\nTask Earnings: 3\n\nTotal: 4"));

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(chart, &leave);
    EXPECT_EQ(chart->touchedIndex(), -1) << "leaving turns the breakdown back into the label";
}

// Today's bar (the last row) stays in view across resizes and new rows: the view keeps its distance
// from the right end, also the one the user scrolled to.
TEST_F(HomeScreensTest, ChartKeepsTodayInViewAcrossResizesAndNewRows)
{
    auto* card = show(new DesktopRewardStatistic([] {}), 1000, 700);
    card->setRows(rows(16));
    processEvents();
    RewardBarChart* chart = card->chart();
    QScrollArea* scroll = card->scrollArea();
    QScrollBar* bar = scroll->horizontalScrollBar();
    // Maps today's bar into the viewport, whose coordinates take in the scroll position, and asks
    // for both ends of the bar inside it, so a bar cut in half fails.
    const auto todayInView = [&] {
        // The index is taken from the chart's present rows, so the same check follows today to row
        // 16 when there are 17.
        const QRectF today = chart->barRect(static_cast<int>(chart->rows().size()) - 1);
        const QPoint left = chart->mapTo(scroll->viewport(), today.topLeft().toPoint());
        return left.x() >= 0 && left.x() + today.width() <= scroll->viewport()->width();
    };
    ASSERT_TRUE(todayInView());
    // Shrinks and grows in turn. A 1440 window is wider than the 1120 chart, so the step from
    // there to 600 has to find the right end again after there was little or nothing to scroll.
    for (const int width : {600, 1440, 600, 1000, 800}) {
        window->resize(width, 700);
        processEvents();
        EXPECT_TRUE(todayInView()) << "window " << width << ", view at " << bar->value() << " of " << bar->maximum();
    }
    QList<ChartEntity> nextDay = rows(17);
    // The chart grows by 70 on the right. Had the scroll value stayed as it was, the new day would
    // lie outside the view.
    card->setRows(nextDay);
    processEvents();
    EXPECT_TRUE(todayInView()) << "a new day's row";

    bar->setValue(bar->maximum() - 140); // two days back
    window->resize(700, 700);
    processEvents();
    // The distance from the maximum is what must last, not the value: the maximum moves with the
    // window's width, and the same value would then show other days.
    EXPECT_EQ(bar->maximum() - bar->value(), 140) << "the same distance from today";
    // One day fewer makes the chart 70 narrower, so the maximum drops by 70 and the value has to
    // drop by 70 with it to stay 140 away.
    card->setRows(rows(16));
    processEvents();
    EXPECT_EQ(bar->maximum() - bar->value(), 140);
}

// A day cut by the edge of the view is not labelled (a cut "12/21/26" reads as another day); the
// days wholly in view are.
TEST_F(HomeScreensTest, ChartLabelsOnlyTheDaysWhollyInView)
{
    // The width matters: the left edge of the view must fall across a date for the count of one
    // cut day below to hold. Another width, or another size per day, could put the edge between
    // two dates.
    auto* card = show(new DesktopRewardStatistic([] {}), 655, 700);
    card->setRows(rows(16));
    processEvents();
    RewardBarChart* chart = card->chart();
    QWidget* viewport = card->scrollArea()->viewport();
    int shown = 0;
    int cut = 0;
    for (int i = 0; i < 16; ++i) {
        const QPoint center = chart->mapTo(viewport, chart->barRect(i).center().toPoint());
        const bool inView = center.x() >= 0 && center.x() < viewport->width();
        // 25 on either side allows 50 for a date, a little more than it needs, so a day counted as
        // whole surely has room for its label.
        const bool whole = center.x() - 25 >= 0 && center.x() + 25 <= viewport->width(); // a date is some 45 wide
        if (whole) {
            EXPECT_TRUE(chart->dateShown(i)) << i;
        }
        // Days with their centre in view but within 25 of an edge are left to neither check. A
        // centre at 10 is in view but not whole, as 10 - 25 is below 0; if its date is hidden, it
        // counts as cut.
        if (!inView) {
            EXPECT_FALSE(chart->dateShown(i)) << i;
        }
        shown += chart->dateShown(i) ? 1 : 0;
        cut += inView && !chart->dateShown(i) ? 1 : 0;
    }
    EXPECT_TRUE(chart->dateShown(15)) << "today";
    // Keeps the test from passing with a chart that hides nearly all of its dates.
    EXPECT_GT(shown, 5);
    EXPECT_EQ(cut, 1) << "the one day at the left edge, cut by it";
}

// A user without rewards yet: the chart's days and the words "No rewards yet" over the empty
// bars; the first reward takes the words away.
TEST_F(HomeScreensTest, AChartWithoutRewardsSaysSo)
{
    auto* card = show(new DesktopRewardStatistic([] {}), 1000, 700);
    QList<ChartEntity> empty = rows(16);
    for (ChartEntity& r : empty)
        r.totalRewards = r.jobRewards = r.uptimeRewards = 0;
    // The rows keep their dates and lose only their amounts: this is a chart with days but no
    // rewards, not one without rows.
    card->setRows(empty);
    processEvents();
    ASSERT_TRUE(card->emptyNote()->isVisible());
    EXPECT_EQ(card->emptyNote()->text(), QStringLiteral("No rewards yet"));
    const QRect note = card->emptyNote()->geometry();
    // The viewport's rectangle is moved into the card's coordinates, to be compared with the
    // note's geometry.
    const QRect view(card->scrollArea()->viewport()->mapTo(card, QPoint()), card->scrollArea()->viewport()->size());
    EXPECT_TRUE(view.contains(note)) << "over the chart";
    EXPECT_NEAR(note.center().x(), view.center().x(), 2);
    EXPECT_TRUE(card->chart()->dateShown(15)) << "the days are still under the empty bars";

    // Less than one whole point, and on one day only, is already enough to take the note away. The
    // total is set along with its part so that the row stays consistent.
    empty.last().jobRewards = empty.last().totalRewards = 0.5;
    card->setRows(empty);
    processEvents();
    EXPECT_FALSE(card->emptyNote()->isVisible());
}

TEST_F(HomeScreensTest, ChartEdgeCases)
{
    auto* card = show(new DesktopRewardStatistic([] {}), 800, 700);
    QList<ChartEntity> one = rows(1);
    // A date that cannot be parsed must not cost the row its place: the chart still gets the width
    // of one day.
    one[0].date = QStringLiteral("not a date");
    card->setRows(one);
    processEvents();
    RewardBarChart* chart = card->chart();
    EXPECT_EQ(chart->width(), 70) << "a single row gives a 70-wide chart";
    // A chart narrower than the view sits at its right end, so that today is in the same place as
    // in a chart that scrolls.
    EXPECT_EQ(chart->mapTo(card->scrollArea(), QPoint(chart->width(), 0)).x(), card->scrollArea()->viewport()->width())
        << "at the card's right edge";

    QList<ChartEntity> zeros = rows(3);
    for (ChartEntity& r : zeros)
        r.totalRewards = r.jobRewards = r.uptimeRewards = 0;
    card->setRows(zeros);
    // These are read straight after setRows(), with no events processed: the range and the bars'
    // rectangles must be right at once.
    EXPECT_DOUBLE_EQ(chart->maxY(), 1.0) << "a safe range when every total is 0";
    EXPECT_DOUBLE_EQ(chart->barRect(1).height(), 0);
    EXPECT_TRUE(chart->tooltipRect(1).isEmpty()) << "no label and no breakdown for a zero total";

    // A total with no parts to explain it: row 1 has 5 in all, with nothing for jobs or uptime.
    QList<ChartEntity> onlyTotal = rows(2);
    onlyTotal[1].jobRewards = onlyTotal[1].uptimeRewards = 0;
    onlyTotal[1].totalRewards = 5;
    card->setRows(onlyTotal);
    // The line of a part that is 0 is left out, while the line break before the total stays, so
    // the text begins with an empty line.
    EXPECT_EQ(chart->breakdownText(1), QStringLiteral("\nTotal: 5"));
}

} // namespace
} // namespace qn
