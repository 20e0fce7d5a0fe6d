// The activity page over a real activity database: its rows and texts, paging, following the jobs
// as they run, export and a clear that asks first, in both layouts.
#include "app_fixture.h"
#include "await.h"
#include "tab_walk.h"

#include "app/app.h"
#include "core/injection/service_registry.h"
#include "feature/activity/activity_controller.h"
#include "feature/activity/activity_page.h"
#include "feature/activity/activity_texts.h"
#include "feature/activity/activity_views.h"
#include "feature/node/activity/activity_log.h"
#include "feature/node/scrap_job.h"
#include "feature/widgets/button_icon.h"
#include "feature/widgets/default_button.h"
#include "feature/widgets/default_snack_bar.h"
#include "feature/widgets/page_navigation.h"
#include "feature/widgets/save_location.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

namespace qn {
namespace {

using namespace std::chrono_literals;

// Numbered sample jobs are written straight into an activity log, and the tests then check what
// the page's table, cards and buttons make of them. The fixture puts the log in the service
// registry first; show() then opens a page in a MyApp window whose width picks the layout. The
// page catches up with the database asynchronously, so after changing rows or turning a page the
// tests call loaded(), which compares the controller's state with the log's own count. The first
// test needs none of this and checks the text functions alone.
ScrapJob job(int n, const QDateTime& at)
{
    ScrapJob j;
    j.jobId = QStringLiteral("job-%1").arg(n);
    // Odd numbers become profile jobs and even ones HTML, so job 35, the newest in the table test,
    // has to read "Profile".
    j.type = n % 2 ? QStringLiteral("TWITTER_PROFILE") : QStringLiteral("HTML");
    // The query is there to be left out: the table has to show job 35 as example.org/p35.
    j.url = QStringLiteral("https://example.org/p%1?secret=1").arg(n);
    j.receivedAt = at;
    return j;
}

TEST(ActivityTextsTest, DurationsAndOutcomesReadAsThePageShowsThem)
{
    // Milliseconds are rounded to whole seconds before they are split: 42400 gives 42 s, while
    // 59600 becomes 60 s and so carries over to "1 min 0 s". From an hour on the text holds hours
    // and minutes: 3720 s is 1 h 2 min.
    const std::pair<qint64, const char*> durations[] = {{0, "0 s"}, {42400, "42 s"}, {59600, "1 min 0 s"}, {185000, "3 min 5 s"}, {3720000, "1 h 2 min"}};
    for (const auto& [ms, text] : durations)
        EXPECT_EQ(durationText(ms), QString::fromUtf8(text)) << ms;

    ActivityRecord r;
    r.kind = QStringLiteral("follow list");
    r.host = QStringLiteral("x.com");
    r.path = QStringLiteral("/ada/following");
    const struct {
        ActivityOutcome outcome;
        QString reason;
        const char* text;
        bool problem;
    } outcomes[] = {
        {ActivityOutcome::running, {}, "Running", false},
        {ActivityOutcome::sent, {}, "Sent", false},
        {ActivityOutcome::waiting, {}, "Waiting for the connection", false},
        {ActivityOutcome::failed, QStringLiteral("no result"), "Failed: no result", true},
        {ActivityOutcome::refused, QStringLiteral("private address"), "Refused: private address", true},
        {ActivityOutcome::loginWall, QStringLiteral("ignored"), "X asked to sign in", true},
        {ActivityOutcome::unknownLayout, QStringLiteral("unknown page layout: \"Rate limit / X\""), "Unknown page layout: \"Rate limit / X\"", true},
        {ActivityOutcome::unknownLayout, QStringLiteral("unknown page layout"), "Unknown page layout", true},
        {ActivityOutcome::stopped, {}, "Stopped", true},
        {ActivityOutcome::paused, QStringLiteral("on battery"), "Paused: on battery", true},
        {ActivityOutcome::lost, QStringLiteral("signed out"), "Not sent: signed out", true},
    };
    for (const auto& c : outcomes) {
        // One record is reused and just its outcome and reason change, so kind and address must
        // come out the same in each round.
        r.outcome = c.outcome;
        r.reason = c.reason;
        const ActivityTexts t = activityTexts(r);
        EXPECT_EQ(t.outcome, QString::fromUtf8(c.text));
        EXPECT_EQ(t.problem, c.problem) << c.text;
        EXPECT_EQ(t.kind, QStringLiteral("Follow list"));
        EXPECT_EQ(t.address, QStringLiteral("x.com/ada/following"));
        // The record is given no times. A running job then shows an ellipsis, and an ended one an
        // empty text.
        EXPECT_EQ(t.duration, c.outcome == ActivityOutcome::running ? QStringLiteral("…") : QString());
    }
}

class ActivityScreensTest : public test::AppFixture {
protected:
    void SetUp() override
    {
        // The base comes first because supportDir() and the clock belong to it.
        AppFixture::SetUp();
        log = std::make_shared<ActivityLog>(QDir(supportDir()).filePath(QStringLiteral("activity.sqlite")));
        // The page's constructor takes no log, so this has to be registered before show() creates
        // the page.
        ServiceRegistry::instance().registerSingleton<ActivityLog>(log);
    }
    void TearDown() override
    {
        // The window goes before the log and the base fixture, so that the page is not left
        // running without the services it uses.
        root.reset();
        log.reset();
        AppFixture::TearDown();
    }
    // `count` jobs, one a minute, each sent with n records and credited n / 10.
    void record(int count)
    {
        // Job n is received n minutes after this moment, so the highest number is the newest job
        // and comes first in the table.
        const QDateTime start = clock->now();
        for (int n = 1; n <= count; ++n) {
            log->jobStarted(job(n, start.addSecs(60 * n)));
            // The end lies five seconds after the start, which the duration column shows as "5 s".
            log->jobEnded(QStringLiteral("job-%1").arg(n), ActivityOutcome::sent, start.addSecs(60 * n + 5), n);
            log->rewardCredited(QStringLiteral("job-%1").arg(n), n / 10.0);
        }
    }
    ActivityPage* show(int width)
    {
        // MyApp takes the page over, so the returned pointer is good for as long as root lives.
        auto* page = new ActivityPage;
        root = std::make_unique<MyApp>(page);
        root->resize(width, 900);
        root->show();
        // EXPECT, not ASSERT: a fatal assertion returns without a value, which a function
        // returning a pointer can't do.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(root.get()));
        loaded(page);
        return page;
    }
    // Waits until the page shows what the database holds now.
    void loaded(ActivityPage* page)
    {
        // A page of one row is enough here, since just the total is used.
        const qint64 rows = test::await(log->page(1, 1)).totalRows;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            const ActivityState& s = page->controller().state();
            // Success alone could still belong to an earlier load; the matching total shows that
            // the latest insert or clear has arrived.
            return s.status == RequestStatus::success && s.slice.totalRows == rows;
        }, 5000));
        processEvents();
    }

    std::shared_ptr<ActivityLog> log;
    std::unique_ptr<MyApp> root;
};

TEST_F(ActivityScreensTest, TheWideTableShowsTheNewestJobsPagedAndFollowsNewOnes)
{
    // With 30 rows to a page, 35 jobs make a full first page and five rows on the second.
    record(35);
    ActivityPage* page = show(1440);
    auto* view = page->findChild<ActivityView*>();
    ASSERT_TRUE(view && view->isVisible());
    ActivityTableBody* table = view->table();
    ASSERT_EQ(table->rowCount(), 30);
    const QStringList first = table->cellTexts(0);
    ASSERT_EQ(first.size(), 7);
    EXPECT_EQ(first[1], QStringLiteral("Profile"));
    EXPECT_EQ(first[2], QStringLiteral("example.org/p35")); // no query
    EXPECT_EQ(first[3], QStringLiteral("5 s"));
    EXPECT_EQ(first[4], QStringLiteral("35"));
    EXPECT_EQ(first[5], QStringLiteral("Sent"));
    EXPECT_EQ(first[6], QStringLiteral("3.500"));
    EXPECT_EQ(view->navigation()->text(), QStringLiteral("1 2"));

    // The buttons read "1 2", so index 1 is page 2.
    QTest::mouseClick(view->navigation()->buttons().value(1), Qt::LeftButton);
    loaded(page);
    ASSERT_EQ(table->rowCount(), 5);
    // Page 2 holds jobs 5 down to 1, which puts job 1 in the fifth row.
    EXPECT_EQ(table->cellTexts(4)[2], QStringLiteral("example.org/p1"));

    // A job that starts now shows at once on the page shown.
    log->jobStarted(job(36, clock->now()));
    loaded(page);
    EXPECT_EQ(page->controller().state().slice.totalRows, 36);
    // 36 rows leave 36 - 30 = 6 on page 2, wherever in the order the new job falls.
    EXPECT_EQ(table->rowCount(), 6);
}

TEST_F(ActivityScreensTest, ExportWritesTheChosenFileAndClearAsksFirst)
{
    record(3);
    ActivityPage* page = show(1440);
    auto* view = page->findChild<ActivityView*>();
    const QString target = QDir(supportDir()).filePath(QStringLiteral("mine.csv"));
    QString offered;
    // The chooser is shared state handed out by reference. The old one is kept and put back below,
    // because the replacement refers to local variables of this test.
    const SaveLocationChooser previous = saveLocationChooser();
    saveLocationChooser() = [&](QWidget*, const SaveRequest& request) {
        offered = request.suggested;
        return target;
    };
    // The spy has to exist before the click, or a quick export could be missed.
    QSignalSpy exported(page, &ActivityPage::exported);
    QTest::mouseClick(view->buttons()->exportButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return exported.count() == 1; }, 5000));
    saveLocationChooser() = previous;
    EXPECT_TRUE(exported.first().first().toBool());
    EXPECT_TRUE(QFileInfo(offered).fileName().startsWith(QStringLiteral("quenlo-activity-"))) << offered.toStdString();
    QFile csv(target);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // One heading line and three jobs, each ended by a line break.
    EXPECT_EQ(csv.readAll().count('\n'), 4);
    ASSERT_NE(DefaultSnackBar::instance().current(), nullptr);
    EXPECT_EQ(DefaultSnackBar::instance().current()->message(), QStringLiteral("Activity exported to ") + QDir::toNativeSeparators(target));

    DefaultButton* clear = view->buttons()->clearButton();
    QTest::mouseClick(clear, Qt::LeftButton);
    processEvents();
    EXPECT_EQ(clear->text(), QStringLiteral("Confirm clear"));
    // Asks the log itself and not the page, which could be showing rows already deleted.
    EXPECT_EQ(test::await(log->page(1, 30)).totalRows, 3) << "the first press only asks";
    QTest::mouseClick(clear, Qt::LeftButton);
    loaded(page);
    EXPECT_EQ(page->controller().state().slice.totalRows, 0);
    EXPECT_EQ(clear->text(), QStringLiteral("Clear activity"));
    EXPECT_EQ(view->table()->rowCount(), 0);
    // The empty table counts no rows, yet cellTexts(0) still answers with a placeholder whose
    // message stands in the address column.
    EXPECT_EQ(view->table()->cellTexts(0)[2], QStringLiteral("No activity yet"));
}

TEST_F(ActivityScreensTest, TheNarrowListShowsCardsWithArrows)
{
    // One job more than a page holds, so the second page has a single card.
    record(31);
    ActivityPage* page = show(600);
    auto* view = page->findChild<MobileActivityView*>();
    ASSERT_TRUE(view && view->isVisible());
    // Both layouts exist in the page at once; the width decides which one is visible.
    EXPECT_FALSE(page->findChild<ActivityView*>()->isVisible());
    EXPECT_EQ(view->cardCount(), 30);
    EXPECT_EQ(view->pageText(), QStringLiteral("1 / 2"));
    EXPECT_FALSE(view->previousButton()->isVisible());
    ASSERT_TRUE(view->nextButton()->isVisible());
    QTest::mouseClick(view->nextButton(), Qt::LeftButton);
    loaded(page);
    // Waits for the cards themselves, because turning the page leaves the total that loaded()
    // compares at 31.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->cardCount() == 1; }, 5000));
    EXPECT_EQ(view->pageText(), QStringLiteral("2 / 2"));
    EXPECT_TRUE(view->previousButton()->isVisible());
    EXPECT_FALSE(view->nextButton()->isVisible());
}

// By keyboard alone: every control of the page is reached by Tab and has a name; Enter and Space
// work the buttons.
TEST_F(ActivityScreensTest, EveryControlIsReachedByTabAndNamedAndWorksByKeyboard)
{
    record(35);
    ActivityPage* page = show(1440);
    const test::TabWalk walk = test::walkByTab(root.get(), 40);
    const QList<QWidget*>& visited = walk.visited;
    EXPECT_TRUE(walk.unnamed.isEmpty()) << "controls without a name: " << walk.unnamed.join(QStringLiteral(", ")).toStdString();
    const QStringList names = walk.names();
    for (const char* expected : {"Export CSV", "Clear activity", "2"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(expected))) << expected << " not reached; reached: " << names.join(QStringLiteral(" | ")).toStdString();

    auto* view = page->findChild<ActivityView*>();
    DefaultButton* clear = view->buttons()->clearButton();
    ASSERT_TRUE(visited.contains(clear));
    clear->setFocus(Qt::TabFocusReason);
    // This first press just arms the button, so the 35 jobs remain and page 2 is still there for
    // the next step.
    QTest::keyClick(clear, Qt::Key_Return);
    processEvents();
    EXPECT_EQ(clear->text(), QStringLiteral("Confirm clear"));
    // Space on page 2 of the navigation shows that page.
    PageButton* second = nullptr;
    // The button is looked up by what it stands for, not by its position, since the navigation can
    // hold items that are not pages.
    for (PageButton* button : view->navigation()->buttons())
        if (button->item().kind == PageNavItem::Kind::page && button->item().page == 2)
            second = button;
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(visited.contains(second));
    second->setFocus(Qt::TabFocusReason);
    QTest::keyClick(second, Qt::Key_Space);
    loaded(page);
    EXPECT_EQ(page->controller().state().slice.currentPage, 2);
}

} // namespace
} // namespace qn
