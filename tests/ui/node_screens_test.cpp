// The node as a signed-in user meets it, against localnet: the dashboard's On, the status pill going
// Connecting → Connected, a profile job scraped in the real engine and answered, the reward raising
// the balance on screen, and Off stopping the reports.
#include "await_advancing.h"
#include "job_pages.h"
#include "screen_fixture.h"
#include "tab_walk.h"
#include "x_session.h"

#include "app/app.h"
#include "core/injection/service_registry.h"
#include "feature/utils/timer_utils.h"
#include "feature/dashboard/presentation/views/reward_bar_chart.h"
#include "core/navigation/navigator.h"
#include "core/overlay/loading_overlay.h"
#include "core/platform/browser_profiles.h"
#include "core/storage/storage_keys.h"
#include "feature/app/data/twitter_entity.h"
#include "feature/dashboard/presentation/dashboard_page.h"
#include "feature/dashboard/presentation/views/balance_info.h"
#include "feature/dashboard/presentation/views/desktop_application_status.h"
#include "feature/dashboard/presentation/views/ws_connect_container.h"
#include "feature/node/home_controller.h"
#include "feature/shell/home_page.h"
#include "feature/shell/x_session_notice.h"
#include "feature/utils/desktop_webview_utils.h"
#include "feature/widgets/default_button.h"
#include "feature/widgets/quenlo_points.h"
#include "feature/widgets/status_pill.h"
#include "feature/widgets/text_button.h"
#include "feature/widgets/text_view.h"
#include "integration/ed25519_key_identity.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <QWebEngineProfile>

namespace qn {
namespace {

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;
using test::waitUntil;

class NodeScreensTest : public test::ScreenFixture {
protected:
    [[nodiscard]] QStringList localnetArguments() const override { return {QStringLiteral("--auto-register")}; }

    void signedIn()
    {
        const Ed25519KeyIdentity key = Ed25519KeyIdentity::generate();
        store->set(StorageKeys::pubKey, key.derPublicKeyHex());
        store->set(StorageKeys::privKey, key.secretKeyHex());
        TwitterEntity twitter;
        twitter.authToken = QStringLiteral("t");
        twitter.authTokenSecret = QStringLiteral("s");
        twitter.userName = QStringLiteral("Ada Lovelace");
        twitter.screenName = QStringLiteral("ada_quenlo");
        store->set(StorageKeys::twitterSession, QString::fromStdString(twitter.toJson().dump()));
    }
    // Signed in, the app open at 1440 × 900 on its dashboard, loaded; null when it did not show.
    DashboardView* openDashboard()
    {
        signedIn();
        openApp({1440, 900});
        DashboardView* dashboard = nullptr;
        const bool shown = waitUntil([&] {
            dashboard = app->findChild<DashboardView*>();
            return dashboard && !LoadingOverlay::isShown();
        });
        return shown ? dashboard : nullptr;
    }
    QList<Json> received(const std::string& text)
    {
        QList<Json> frames;
        for (const auto& frame : localnet->control("GET", QStringLiteral("/_control/ws/received"))) {
            const Json j = Json::parse(frame.get<std::string>(), nullptr, false);
            if (j.is_object() && j.value("text", std::string()) == text)
                frames << j;
        }
        return frames;
    }
};

TEST_F(NodeScreensTest, OnRunsAJobThatRaisesTheBalanceAndOffStopsTheReports)
{
    signedIn();
    openApp({1440, 900});
    DashboardView* dashboard = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        dashboard = app->findChild<DashboardView*>();
        return dashboard && dashboard->totalBalance()->points()->valueText() == QStringLiteral("0") && !LoadingOverlay::isShown();
    }));
    StatusPill* pill = dashboard->status()->pill();
    EXPECT_EQ(pill->text(), QStringLiteral("Disconnected"));
    QStringList pills;
    HomeController& controller = ServiceRegistry::instance().get<HomeController>();
    QObject listening; // ends the listener before `pills` goes
    controller.listen(&listening, [&](const HomeState&) {
        if (pills.isEmpty() || pills.last() != pill->text())
            pills << pill->text();
    });

    // The node's web view (and the engine with it) comes with the first On, not with the dashboard.
    auto* home = app->findChild<HomePage*>();
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->webView(), nullptr);
    QTest::mouseClick(dashboard->status()->control()->onButton(), Qt::LeftButton);
    ASSERT_NE(home->webView(), nullptr);
    EXPECT_EQ(home->webView()->objectName(), QStringLiteral("homeWebView"));
    EXPECT_EQ(home->webView()->geometry(), QRect(0, home->height() - 300, home->width(), 300));
    ASSERT_TRUE(waitUntil([&] { return pill->text() == QStringLiteral("Connected") && controller.channel().wsClientId().has_value(); }));
    const qsizetype connecting = pills.indexOf(QStringLiteral("Connecting..."));
    EXPECT_GE(connecting, 0) << pills.join(QStringLiteral(" → ")).toStdString();
    EXPECT_GT(pills.indexOf(QStringLiteral("Connected")), connecting);
    EXPECT_TRUE(dashboard->status()->control()->onButton()->buttonStyle().fillColor == QColor(0x00, 0xF2, 0x52));

    // A profile job on localnet's X-like page, scraped in the engine with the X session the user
    // signed in to (as in the X login sheet).
    const std::shared_ptr<QWebEngineProfile> xProfile = BrowserProfiles::instance().kept(getUserDataFolderPath());
    ASSERT_TRUE(test::giveXSession(*xProfile, test::signInToX(*localnet), localnet->xWebOrigin()));
    const QString url = localnet->xWebOrigin() + QStringLiteral("/ada_quenlo?posts=12&shown=12");
    localnet->control("POST", QStringLiteral("/_control/ws/job"),
                      {{"job", {{"type", "TWITTER_PROFILE"}, {"url", url.toStdString()}, {"job_id", "job-ui-1"}, {"post_count", 5}}}, {"reward", 2.5}});
    ASSERT_TRUE(waitUntil([&] { return !received("TWITTER_SCRAPE_RESULT").isEmpty(); }, 60000, clock.get(), 50ms, test::jobPageLoading));
    // One press, one connection: the start-up's "on again" (for a node left on) does not connect a
    // second time when the user has pressed On while the data was still loading.
    EXPECT_EQ(received("").size(), 1) << "registrations";
    const Json result = received("TWITTER_SCRAPE_RESULT").first();
    EXPECT_EQ(result.value("job_id", std::string()), "job-ui-1");
    EXPECT_EQ(result.value("client_id", std::string()), controller.channel().wsClientId()->toStdString());
    EXPECT_EQ(result.value("user_principal_id", std::string()), controller.principalId().toStdString());
    // The records travel as JSON text.
    ASSERT_TRUE(result.contains("data") && result.at("data").is_string());
    const Json records = Json::parse(result.at("data").get<std::string>(), nullptr, false);
    ASSERT_TRUE(records.is_array());
    EXPECT_EQ(records.size(), 5u);
    EXPECT_EQ(records.at(0).value("tweetId", std::string()), "1000");
    // localnet credits 2.5 to the new user and answers "JobComplete"; the refreshed balance is on screen.
    ASSERT_TRUE(waitUntil([&] { return dashboard->totalBalance()->points()->valueText() == QStringLiteral("2.50"); }, 20000, clock.get(), 50ms));

    QTest::mouseClick(dashboard->status()->control()->offButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return pill->text() == QStringLiteral("Disconnected"); }));
    const qsizetype reports = received("INTERNET_SPEED_TEST").size();
    EXPECT_GE(reports, 1) << "a report followed the connection";
    clock->advance(180s);
    waitUntil([] { return false; }, 300);
    EXPECT_EQ(received("INTERNET_SPEED_TEST").size(), reports) << "no report once the node is off";
}

TEST_F(NodeScreensTest, XsLoginWallTellsTheUserOnceAndTheNextJobAfterASignInWorks)
{
    DashboardView* dashboard = openDashboard();
    ASSERT_NE(dashboard, nullptr);
    HomeController& controller = ServiceRegistry::instance().get<HomeController>();
    auto* notice = app->findChild<XSessionNotice*>();
    ASSERT_NE(notice, nullptr);
    auto* xPill = dashboard->findChild<StatusPill*>(QStringLiteral("twitterConnectedPill"));
    ASSERT_NE(xPill, nullptr);
    EXPECT_EQ(xPill->text(), QStringLiteral("Connected"));
    QTest::mouseClick(dashboard->status()->control()->onButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return controller.channel().wsClientId().has_value(); }));

    // This computer's browser holds no X session: X answers with its login wall.
    const auto profileJob = [&](const std::string& id) {
        const QString url = localnet->xWebOrigin() + QStringLiteral("/ada_quenlo?posts=12&shown=12");
        localnet->control("POST", QStringLiteral("/_control/ws/job"),
                          {{"job", {{"type", "TWITTER_PROFILE"}, {"url", url.toStdString()}, {"job_id", id}, {"post_count", 5}}}, {"reward", 2.5}});
    };
    const auto jobEnded = [&] { return waitUntil([&] { return controller.jobs().isEmpty(); }, 60000, clock.get(), 50ms, test::jobPageLoading); };
    profileJob("walled-1");
    ASSERT_TRUE(waitUntil([&] { return !controller.jobs().isEmpty(); }, 20000, clock.get(), 50ms));
    ASSERT_TRUE(jobEnded());
    EXPECT_TRUE(received("TWITTER_SCRAPE_RESULT").isEmpty()) << "nothing is sent from X's login wall";
    ASSERT_TRUE(notice->isVisible());
    auto* message = notice->findChild<TextView*>(QStringLiteral("xSessionNoticeMessage"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), QStringLiteral("Your X session on this computer has ended. Sign in to X again to keep earning."));
    EXPECT_EQ(xPill->text(), QStringLiteral("Signed out"));
    EXPECT_TRUE(controller.state().node.isConnected()) << "the node stays on";
    EXPECT_EQ(dashboard->status()->pill()->text(), QStringLiteral("Connected"));

    // Put off: a second job behind the wall does not tell it again.
    QTest::mouseClick(notice->findChild<TextButton*>(QStringLiteral("xSessionNoticeLater")), Qt::LeftButton);
    EXPECT_FALSE(notice->isVisible());
    profileJob("walled-2");
    ASSERT_TRUE(waitUntil([&] { return !controller.jobs().isEmpty(); }, 20000, clock.get(), 50ms));
    ASSERT_TRUE(jobEnded());
    EXPECT_FALSE(notice->isVisible()) << "once per lapse";
    EXPECT_EQ(readLog(clock->now().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("_scrap.log")).count(QStringLiteral("failed without a result")), 2);

    // Signed in again (as in the X login sheet): the next job reads X, and the X row says so.
    const std::shared_ptr<QWebEngineProfile> xProfile = BrowserProfiles::instance().kept(getUserDataFolderPath());
    ASSERT_TRUE(test::giveXSession(*xProfile, test::signInToX(*localnet), localnet->xWebOrigin()));
    controller.xSessionRenewed();
    EXPECT_EQ(xPill->text(), QStringLiteral("Connected"));
    profileJob("renewed");
    ASSERT_TRUE(waitUntil([&] { return !received("TWITTER_SCRAPE_RESULT").isEmpty(); }, 60000, clock.get(), 50ms, test::jobPageLoading));
    EXPECT_EQ(received("TWITTER_SCRAPE_RESULT").first().value("job_id", std::string()), "renewed");
    EXPECT_FALSE(notice->isVisible());
}

// The dashboard by keyboard alone, as a screen-reader user goes through it: Tab reaches every
// control, each one says what it is, and Space on "On" switches the node on.
TEST_F(NodeScreensTest, EveryDashboardControlIsReachedByTabAndNamed)
{
    DashboardView* dashboard = openDashboard();
    ASSERT_NE(dashboard, nullptr);
    const test::TabWalk walk = test::walkByTab(window.get());
    EXPECT_TRUE(walk.unnamed.isEmpty()) << "controls without a name: " << walk.unnamed.join(QStringLiteral(", ")).toStdString();
    const QStringList names = walk.names();
    for (const char* expected : {"On", "Off", "Dashboard", "Reward History", "Referral Program", "Copy Principal ID", "Logout"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(expected))) << expected << " not reached; reached: " << names.join(QStringLiteral(" | ")).toStdString();

    EXPECT_TRUE(names.contains(QStringLiteral("Activity")));

    // By keyboard alone: Tab to On, Enter switches the node on; Tab on to Off, Space switches it off.
    HomeController& controller = ServiceRegistry::instance().get<HomeController>();
    QWidget* on = dashboard->status()->control()->onButton();
    QWidget* off = dashboard->status()->control()->offButton();
    const auto tabTo = [&](QWidget* target) {
        for (int i = 0; i < 60 && QApplication::focusWidget() != target; ++i) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.get(), Qt::Key_Tab);
            processEvents();
        }
        return QApplication::focusWidget() == target;
    };
    ASSERT_TRUE(tabTo(on));
    QTest::keyClick(on, Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return controller.channel().wsClientId().has_value(); }));
    ASSERT_TRUE(tabTo(off));
    QTest::keyClick(off, Qt::Key_Space);
    EXPECT_TRUE(waitUntil([&] { return !controller.state().node.isConnected() && !controller.channel().wsClientId().has_value(); }));
}

// Every page of the signed-in app by keyboard alone: Enter on a side bar entry (or the avatar)
// opens its page, Tab reaches the page's controls, each says what it is and each shows the focus.
TEST_F(NodeScreensTest, EveryPageOpensByKeyboardAndItsControlsAreNamedAndShowTheirFocus)
{
    ASSERT_NE(openDashboard(), nullptr);
    const struct {
        const char* entry;
        const char* page;
        std::vector<const char*> controls;
    } pages[] = {
        {"Reward History", "qn::RewardPage", {"Reward history table", "Rows per page"}},
        {"Referral Program", "qn::ReferralPage", {"Copy Referral Code"}},
        {"Activity", "qn::ActivityPage", {"Export CSV", "Clear activity"}},
        {"Dashboard", "qn::DashboardView", {"On", "Off", "Copy Principal ID"}},
        // Last: the profile is a page pushed above the frame, closed again with its own button.
        {"Profile", "qn::ProfilePage", {"Close", "Logout", "Pause on battery power", "Job windows at once"}},
    };
    const auto shownPage = [&](const char* className) {
        for (QWidget* w : app->findChildren<QWidget*>())
            if (w->isVisible() && qstrcmp(w->metaObject()->className(), className) == 0)
                return w;
        return static_cast<QWidget*>(nullptr);
    };
    for (const auto& p : pages) {
        SCOPED_TRACE(p.entry);
        QWidget* entry = nullptr;
        for (QWidget* w : test::walkByTab(window.get()).visited)
            if (w->accessibleName() == QString::fromLatin1(p.entry))
                entry = w;
        ASSERT_NE(entry, nullptr) << "no control named " << p.entry;
        entry->setFocus(Qt::TabFocusReason);
        QTest::keyClick(entry, Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return shownPage(p.page) != nullptr && !LoadingOverlay::isShown(); })) << p.page << " did not open";
        processEvents();
        test::expectKeyboardReady(window.get(), p.controls);
    }
}

// The narrow layout by keyboard alone: the home's controls, the profile opened by Enter on the
// header's avatar, and from its menu each page opened by Enter and closed again by Enter on Close.
TEST_F(NodeScreensTest, TheNarrowLayoutWorksByKeyboardAndItsControlsAreNamedAndShowTheirFocus)
{
    signedIn();
    openApp({600, 900});
    ASSERT_TRUE(waitUntil([&] { return find<QWidget>(QStringLiteral("homeMobileView")) != nullptr && !LoadingOverlay::isShown(); }));
    const auto press = [&](QWidget* control) {
        ASSERT_NE(control, nullptr);
        control->setFocus(Qt::TabFocusReason);
        QTest::keyClick(control, Qt::Key_Return);
    };
    const auto shown = [&](const char* className) {
        return waitUntil([&] {
            for (QWidget* w : window->findChildren<QWidget*>())
                if (w->isVisible() && qstrcmp(w->metaObject()->className(), className) == 0)
                    return !LoadingOverlay::isShown();
            return false;
        });
    };
    {
        SCOPED_TRACE("home");
        test::expectKeyboardReady(window.get(), {"On", "Off", "Profile"});
    }
    press(find<QWidget>(QStringLiteral("profileAvatar")));
    ASSERT_TRUE(shown("qn::ProfilePage"));
    {
        SCOPED_TRACE("profile");
        test::expectKeyboardReady(window.get(), {"Close", "Copy Principal ID", "Dashboard", "Reward History", "Referral Program", "Activity", "Logout",
                                                 "Pause on battery power", "Job windows at once"});
    }
    const struct {
        const char* entry;
        const char* page;
        std::vector<const char*> controls;
    } pages[] = {
        {"profileDashboard", "qn::MobileDashboardView", {"Close", "Refresh", "Reward chart"}},
        {"profileRewardHistory", "qn::RewardPage", {"Close", "Rows per page"}},
        {"profileReferral", "qn::ReferralPage", {"Close", "Copy Referral Code"}},
        {"profileActivity", "qn::ActivityPage", {"Close", "Export CSV", "Clear activity"}},
    };
    for (const auto& p : pages) {
        SCOPED_TRACE(p.entry);
        const int depth = navigator()->depth();
        press(find<QWidget>(QString::fromLatin1(p.entry)));
        ASSERT_TRUE(shown(p.page)) << p.page << " did not open";
        ASSERT_EQ(navigator()->depth(), depth + 1);
        const test::TabWalk walk = test::expectKeyboardReady(window.get(), p.controls);
        QWidget* close = nullptr;
        for (QWidget* w : walk.visited)
            if (w->accessibleName() == QStringLiteral("Close"))
                close = w;
        press(close);
        ASSERT_TRUE(waitUntil([&] { return navigator()->depth() == depth; })) << "Close did not close " << p.page;
    }
}

// What a screen reader is given for the dashboard: the controls with their roles and names, the
// balance as a number with its unit, and the chart as a table of its days.
TEST_F(NodeScreensTest, TheDashboardsAccessibleTreeNamesItsControlsFiguresAndChart)
{
    DashboardView* dashboard = openDashboard();
    ASSERT_NE(dashboard, nullptr);
    RewardBarChart* chart = dashboard->findChild<RewardBarChart*>();
    ASSERT_TRUE(chart);
    ASSERT_TRUE(waitUntil([&] { return !chart->rows().isEmpty(); }));

    struct Node {
        QAccessible::Role role;
        QString name;
    };
    QList<Node> nodes;
    QAccessibleInterface* table = nullptr;
    std::function<void(QAccessibleInterface*, int)> walk = [&](QAccessibleInterface* node, int depth) {
        if (!node || depth > 40 || node->state().invisible)
            return;
        nodes.append({node->role(), node->text(QAccessible::Name)});
        if (node->tableInterface())
            table = node;
        for (int i = 0; i < node->childCount(); ++i)
            walk(node->child(i), depth + 1);
    };
    walk(QAccessible::queryAccessibleInterface(window.get()), 0);
    const auto has = [&](QAccessible::Role role, const QString& name) {
        return std::any_of(nodes.begin(), nodes.end(), [&](const Node& n) { return n.role == role && n.name == name; });
    };
    for (const char* button : {"On", "Off", "Copy Principal ID", "Logout"})
        EXPECT_TRUE(has(QAccessible::Button, QString::fromLatin1(button))) << button;
    // The balance reads as one figure with its unit.
    const bool balanceRead = std::any_of(nodes.begin(), nodes.end(), [](const Node& n) {
        return n.role == QAccessible::StaticText && n.name.startsWith(QStringLiteral("Total Balance: ")) && n.name.endsWith(QStringLiteral(" points"));
    });
    QStringList figures;
    for (const Node& n : nodes)
        if (n.name.contains(QStringLiteral("oint")) || n.name.contains(QStringLiteral("alance")))
            figures << QString::number(n.role) + QLatin1Char(' ') + n.name;
    EXPECT_TRUE(balanceRead) << figures.join(QStringLiteral(" | ")).toStdString();

    // The chart: a table with a row per bar, its day and its points.
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->text(QAccessible::Name), QStringLiteral("Reward chart"));
    QAccessibleTableInterface* cells = table->tableInterface();
    ASSERT_EQ(cells->rowCount(), chart->rows().size());
    ASSERT_EQ(cells->columnCount(), 2);
    EXPECT_EQ(cells->columnDescription(1), QStringLiteral("Points"));
    const int last = cells->rowCount() - 1;
    EXPECT_EQ(cells->cellAt(last, 0)->text(QAccessible::Name), stringDateToString(chart->rows().at(last).date));
    EXPECT_EQ(cells->cellAt(last, 1)->text(QAccessible::Name), QuenloPoints::format(chart->rows().at(last).totalRewards) + QStringLiteral(" points"));
    EXPECT_EQ(cells->cellAt(last, 1)->role(), QAccessible::Cell);
    EXPECT_EQ(cells->cellAt(last, 1)->tableCellInterface()->rowIndex(), last);
    EXPECT_EQ(table->indexOfChild(cells->cellAt(last, 1)), last * 2 + 1);
}

} // namespace
} // namespace qn
