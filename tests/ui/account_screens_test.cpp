// Reward history, referral and profile screens, offscreen: paging, rows, the failed and empty pages,
// the referral figures and copy action, widths, and the version line's hidden gesture with the two
// developer sheets.
#include "app_fixture.h"
#include "run_job.h"
#include "await.h"
#include "fakes.h"
#include "await_advancing.h"
#include "home/home_fakes.h"

#include "app/app.h"
#include "core/injection/service_registry.h"
#include "core/diagnostics/file_logger.h"
#include "core/navigation/navigator.h"
#include "core/overlay/loading_overlay.h"
#include "core/platform/app_info.h"
#include "core/platform/clipboard.h"
#include "core/platform/platform.h"
#include "core/platform/web_view_window.h"
#include "core/storage/secure_storage.h"
#include "core/storage/storage_keys.h"
#include "feature/app/data/auth_local_data_source.h"
#include "feature/node/scraper/desktop_scrap_service.h"
#include "feature/node/home_controller.h"
#include "feature/referral/data/referral_repository.h"
#include "feature/referral/presentation/referral_controller.h"
#include "feature/referral/presentation/referral_tiers_picture.h"
#include "feature/referral/presentation/referral_view.h"
#include "feature/widgets/save_location.h"
#include "core/storage/app_settings.h"
#include "feature/dashboard/presentation/views/earning_container.h"
#include "feature/dashboard/presentation/views/paused_notice.h"
#include "feature/profile/node_settings_card.h"
#include "feature/profile/proxy_card.h"
#include "core/network/proxy_config.h"
#include "feature/rewards/presentation/mobile_reward_history_view.h"
#include "feature/widgets/page_navigation.h"
#include "feature/rewards/presentation/reward_controller.h"
#include "feature/rewards/presentation/reward_history_view.h"
#include "feature/rewards/presentation/reward_rows.h"
#include "feature/widgets/app_version.h"
#include "feature/widgets/browser_setting_modal.h"
#include "feature/widgets/button_icon.h"
#include "feature/widgets/default_button.h"
#include "feature/widgets/default_image.h"
#include "feature/widgets/default_snack_bar.h"
#include "feature/widgets/dropdown.h"
#include "feature/widgets/error_log_modal.h"
#include "feature/widgets/text_view.h"
#include "feature/widgets/toggle_switch.h"

#include <QDir>
#include <QFileInfo>
#include <QListView>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <limits>

#include <QFile>
#include <QLineEdit>

namespace qn {
namespace {

using namespace std::chrono_literals;
using test::await;

class FakeReferralRepository final : public ReferralRepository {
public:
    QCoro::Task<Result<ReferralStatsEntity>> getReferralStats() override { co_return test::FakeHomeRepository::copy(stats); }
    Result<ReferralStatsEntity> stats = ReferralStatsEntity{};
};

RewardHistoryEntity reward(qint64 minute, double amount, QString type, QString state)
{
    RewardHistoryEntity r;
    r.completeAt = QDateTime(QDate(2025, 3, 7), QTime(9, 0)).addSecs(minute * 60);
    r.amount = amount;
    r.type = std::move(type);
    r.state = std::move(state);
    return r;
}

RewardResponse page(qint64 current, qint64 total, qint64 perPage, QList<RewardHistoryEntity> rows)
{
    RewardResponse r;
    r.rewards = std::move(rows);
    r.pagination = HistoryPagination{current, total, perPage};
    return r;
}

class AccountScreensTest : public test::AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        Platform::registerAppInfo(std::make_shared<test::FixedVersion>());
        storage = std::make_unique<SecureStorage>(store);
        authLocal = std::make_unique<AuthLocalDataSource>(*storage);
        home = std::make_shared<HomeController>(repository, scraper, *authLocal);
        ServiceRegistry::instance().registerSingleton<HomeController>(home);
        rewards = std::make_unique<RewardController>(repository);
    }
    void TearDown() override
    {
        root.reset();
        AppFixture::TearDown();
    }
    // `content` as the first route of an application window of `width`.
    template <typename T>
    T* show(T* content, int width = 1440, int height = 900)
    {
        root = std::make_unique<MyApp>(content);
        root->resize(width, height);
        root->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(root.get()));
        processEvents();
        return content;
    }

    test::FakeHomeRepository repository;
    test::FakeScrapService scraper;
    std::unique_ptr<SecureStorage> storage;
    std::unique_ptr<AuthLocalDataSource> authLocal;
    std::shared_ptr<HomeController> home;
    std::unique_ptr<RewardController> rewards;
    std::unique_ptr<MyApp> root;
    QList<std::pair<int, int>> changes; // (page, rows)
};

TEST(PageNavigationTest, Table)
{
    const std::pair<std::pair<int, int>, const char*> cases[] = {
        {{1, 1}, "1"},
        {{1, 5}, "1 2 3 ... next last"},
        {{2, 10}, "1 2 3 4 ... next last"},
        {{3, 10}, "1 2 3 4 5 ... next last"},
        {{4, 10}, "first previous ... 2 3 4 5 6 ... next last"},
        {{8, 10}, "first previous ... 6 7 8 9 10"},
        {{10, 10}, "first previous ... 8 9 10"},
        // Page numbers at the ends of the int range, as a server may send them (found with the reward
        // history's fuzz target: current ± 2 and total − 2 overflowed).
        {{std::numeric_limits<int>::max(), std::numeric_limits<int>::max()}, "first previous ... 2147483645 2147483646 2147483647"},
        {{std::numeric_limits<int>::min(), 5}, "... next last"},
        {{5, std::numeric_limits<int>::min()}, "first previous ..."},
    };
    for (const auto& [at, shown] : cases) {
        QStringList parts;
        for (const PageNavItem& item : pageNavigation(at.first, at.second)) {
            switch (item.kind) {
            case PageNavItem::Kind::first:
                parts << QStringLiteral("first");
                break;
            case PageNavItem::Kind::previous:
                parts << QStringLiteral("previous");
                break;
            case PageNavItem::Kind::ellipsis:
                parts << QStringLiteral("...");
                break;
            case PageNavItem::Kind::next:
                parts << QStringLiteral("next");
                break;
            case PageNavItem::Kind::last:
                parts << QStringLiteral("last");
                break;
            case PageNavItem::Kind::page:
                parts << QString::number(item.page);
            }
        }
        EXPECT_EQ(parts.join(QLatin1Char(' ')), QString::fromLatin1(shown)) << at.first << "/" << at.second;
    }
    // The buttons ask for their pages.
    const QList<PageNavItem> at4 = pageNavigation(4, 10);
    EXPECT_EQ(at4.at(0), (PageNavItem{PageNavItem::Kind::first, 1}));
    EXPECT_EQ(at4.at(1), (PageNavItem{PageNavItem::Kind::previous, 3}));
    EXPECT_EQ(at4.last(), (PageNavItem{PageNavItem::Kind::last, 10}));
    EXPECT_EQ(at4.at(at4.size() - 2), (PageNavItem{PageNavItem::Kind::next, 5}));
}

TEST(RewardRowsTest, TextsFilterAndOrder)
{
    const QList<RewardHistoryEntity> shown = visibleRewards({reward(0, 0.1, QStringLiteral("uptime"), QStringLiteral("COMPLETED")),
                                                            reward(30, 0, QStringLiteral("JOB"), QStringLiteral("pending")),
                                                            reward(90, -2, QStringLiteral("JOB"), QStringLiteral("pending")),
                                                            reward(60, 2.5, QStringLiteral("Uptime"), QStringLiteral("pending")),
                                                            reward(10, 1, QStringLiteral("referral"), QString())});
    ASSERT_EQ(shown.size(), 3) << "amounts of 0 or below never appear";
    const RewardRowTexts newest = rewardRowTexts(shown.at(0));
    EXPECT_EQ(newest.date, QStringLiteral("03/07/25 10:00"));
    EXPECT_EQ(newest.type, QStringLiteral("Task Reward")) << "case matters: Uptime is not uptime";
    EXPECT_EQ(newest.points, QStringLiteral("2.500"));
    EXPECT_EQ(newest.status, QStringLiteral("Pending"));
    const RewardRowTexts middle = rewardRowTexts(shown.at(1));
    EXPECT_EQ(middle.type, QStringLiteral("Referral Reward"));
    EXPECT_EQ(middle.status, QString());
    const RewardRowTexts oldest = rewardRowTexts(shown.at(2));
    EXPECT_EQ(oldest.type, QStringLiteral("Uptime Reward"));
    EXPECT_EQ(oldest.points, QStringLiteral("0.100"));
    EXPECT_EQ(oldest.status, QStringLiteral("Completed"));
}

TEST_F(AccountScreensTest, WideNavigationAndRowsPerPageAskForTheirPages)
{
    auto* view = show(new RewardHistoryView([this](int p, int rows) { changes << std::pair{p, rows}; }));
    EXPECT_FALSE(view->pagingBar()->isVisible()) << "no paging bar before a page has loaded";
    RewardState state;
    state.limit = 30;
    state.pagination = HistoryPagination{4, 10, 30};
    state.rewardHistories = {reward(0, 1, QStringLiteral("JOB"), QStringLiteral("completed"))};
    view->setState(state);
    EXPECT_TRUE(view->pagingBar()->isVisible());
    EXPECT_EQ(view->navigationText(), QStringLiteral("first previous ... 2 3 4 5 6 ... next last"));
    for (PageButton* button : view->pageButtons()) {
        const bool current = button->item().kind == PageNavItem::Kind::page && button->item().page == 4;
        EXPECT_EQ(button->isCurrent(), current);
        if (button->item().kind == PageNavItem::Kind::previous || current) {
            QTest::mouseClick(button, Qt::LeftButton); // the current page's button reloads it
        }
    }
    EXPECT_EQ(changes, (QList<std::pair<int, int>>{{3, 30}, {4, 30}}));
    EXPECT_EQ(view->rowsPerPage()->shownValue(), 30);

    changes.clear();
    view->rowsPerPage()->activated(view->rowsPerPage()->findData(50));
    EXPECT_EQ(changes, (QList<std::pair<int, int>>{{1, 50}}));
    state.pagination = HistoryPagination{1, 1, 25}; // not one of the choices
    view->setState(state);
    EXPECT_EQ(view->rowsPerPage()->shownValue(), std::nullopt);
    EXPECT_EQ(view->navigationText(), QStringLiteral("1"));
}

TEST_F(AccountScreensTest, EmptyAndFailedPages)
{
    auto* view = show(new RewardHistoryView([](int, int) {}));
    rewards->listen(view, [view](const RewardState& s) { view->setState(s); });
    // A page of only zero amounts: the empty row, with the paging bar.
    repository.rewards = page(1, 2, 30, {reward(0, 0, QStringLiteral("JOB"), QStringLiteral("completed"))});
    await(rewards->getInitialPage());
    EXPECT_EQ(view->table()->cellTexts(0), (QStringList{QString(), QStringLiteral("No reward history found"), QString(), QString()}));
    EXPECT_TRUE(view->pagingBar()->isVisible());
    EXPECT_EQ(repository.rewardCalls.back(), (std::pair{30, 1}));

    // A good page, then a failed one: the good page stays, the failure is said.
    repository.rewards = page(2, 2, 30, {reward(0, 1.5, QStringLiteral("uptime"), QStringLiteral("completed"))});
    await(rewards->getRewardHistory(30, 2));
    ASSERT_EQ(view->table()->rows().size(), 1);
    EXPECT_FALSE(view->failureNotice()->isVisible());
    repository.rewards = std::unexpected(test::FakeHomeRepository::failure());
    await(rewards->getRewardHistory(30, 1));
    EXPECT_EQ(rewards->state().status, RequestStatus::failure);
    EXPECT_EQ(rewards->state().currentPage, 1) << "the page asked for";
    ASSERT_EQ(view->table()->rows().size(), 1) << "the last good page stays";
    EXPECT_EQ(view->table()->cellTexts(0).at(2), QStringLiteral("1.500"));
    EXPECT_TRUE(view->failureNotice()->isVisible());
    EXPECT_EQ(view->navigationText(), QStringLiteral("1 2")) << "the last paging bar stays";
    EXPECT_FALSE(LoadingOverlay::isShown());

    // Every visit starts again at page 1 with 30 rows.
    repository.rewards = page(1, 1, 30, {});
    await(rewards->getInitialPage());
    EXPECT_EQ(repository.rewardCalls.back(), (std::pair{30, 1}));
    EXPECT_EQ(rewards->state().status, RequestStatus::initial);
}

TEST_F(AccountScreensTest, NarrowListWithArrows)
{
    auto* view = show(new MobileRewardHistoryView([this](int p, int rows) { changes << std::pair{p, rows}; }), 600);
    RewardState state;
    state.pagination = HistoryPagination{2, 3, 10};
    state.rewardHistories = {reward(0, 1, QStringLiteral("JOB"), QStringLiteral("completed")), reward(5, 2, QStringLiteral("JOB"), QStringLiteral("completed"))};
    view->setState(state);
    EXPECT_EQ(view->cardCount(), 2);
    EXPECT_EQ(view->pageText(), QStringLiteral("2 / 3"));
    EXPECT_TRUE(view->previousButton()->isVisible());
    EXPECT_TRUE(view->nextButton()->isVisible());
    QTest::mouseClick(view->previousButton(), Qt::LeftButton);
    QTest::mouseClick(view->nextButton(), Qt::LeftButton);
    EXPECT_EQ(changes, (QList<std::pair<int, int>>{{1, 10}, {3, 10}}));
    state.pagination = HistoryPagination{1, 1, 10};
    state.rewardHistories = {};
    view->setState(state);
    EXPECT_FALSE(view->previousButton()->isVisible());
    EXPECT_FALSE(view->nextButton()->isVisible());
    EXPECT_TRUE(view->emptyText()->isVisible());
    EXPECT_EQ(view->cardCount(), 0);
}

TEST_F(AccountScreensTest, ReferralFiguresCodeCopyAndWidths)
{
    FakeReferralRepository referrals;
    ReferralStatsEntity stats;
    stats.totalReferralRewards = 1234;
    stats.thisWeekReferralRewards = 0.5;
    stats.qualifiedReferrals = 1234;
    stats.pendingReferrals = 2;
    referrals.stats = stats;
    ReferralController controller(*home, referrals);

    for (const auto& [width, oneRow] : {std::pair{1300, false}, std::pair{1301, true}}) {
        auto* view = show(new ReferralView(false), width);
        EXPECT_EQ(view->isOneRow(), oneRow) << width;
        EXPECT_EQ(view->picture()->isVisible(), oneRow) << width;
    }
    auto* view = show(new ReferralView(false), 1440);
    // Before the user data arrives there is no code and the button does nothing.
    await(controller.onStart());
    view->setState(controller.state());
    EXPECT_EQ(view->codeText()->text(), QString());
    QTest::mouseClick(view->copyButton(), Qt::LeftButton);
    processEvents();
    EXPECT_EQ(DefaultSnackBar::instance().current(), nullptr);
    EXPECT_EQ(view->figureText(0), QStringLiteral("1,234.00"));
    EXPECT_EQ(view->figureText(1), QStringLiteral("0.50"));
    EXPECT_EQ(view->figureText(2), QStringLiteral("1234")) << "counts without grouping";
    EXPECT_EQ(view->figureText(3), QStringLiteral("2"));

    UserDataEntity user;
    user.referralCode = QStringLiteral("ABC123");
    repository.userData = user;
    await(home->_getUserDataOnce(false));
    referrals.stats = std::unexpected(test::FakeHomeRepository::failure());
    await(controller.onStart());
    EXPECT_EQ(controller.state().status, RequestStatus::failure);
    view->setState(controller.state());
    EXPECT_EQ(view->figureText(0), QStringLiteral("1,234.00")) << "a failed load keeps the last figures";
    EXPECT_EQ(view->codeText()->text(), QStringLiteral("ABC123"));
    QTest::mouseClick(view->copyButton(), Qt::LeftButton);
    processEvents();
    EXPECT_EQ(Platform::clipboard().text(), QStringLiteral("ABC123"));
    ASSERT_NE(DefaultSnackBar::instance().current(), nullptr);
    EXPECT_EQ(DefaultSnackBar::instance().current()->message(), QStringLiteral("Referral Code ABC123 Copied to Clipboard"));
}

class AppVersionTest : public AccountScreensTest {
protected:
    [[nodiscard]] Navigator* navigator() const { return root->navigator(); }
    void tap(AppVersion* version, bool notice)
    {
        QTest::mouseClick(notice ? static_cast<QWidget*>(version->noticeLine()) : version->versionLine(), Qt::LeftButton);
    }
};

TEST_F(AppVersionTest, FiveQuickTapsOpenASheetChosenByTheLastTap)
{
    auto* version = show(new AppVersion, 600);
    EXPECT_EQ(version->versionLine()->text(), QStringLiteral("Version: 4.0.6"));

    // Four quick taps, a pause over 2 seconds, one more: nothing opens.
    for (int i = 0; i < 4; ++i) {
        tap(version, false);
        clock->advance(1s);
    }
    clock->advance(1001ms);
    EXPECT_EQ(version->tapCount(), 0);
    tap(version, false);
    EXPECT_EQ(version->tapCount(), 1);
    EXPECT_TRUE(navigator()->sheets().isEmpty());
    clock->advance(3s);

    // Three on the version line and two on the notice: the settings sheet.
    for (const bool notice : {false, false, false, true, true}) {
        tap(version, notice);
        clock->advance(1999ms);
    }
    ASSERT_EQ(navigator()->sheets().size(), 1);
    EXPECT_NE(qobject_cast<BrowserSettingModal*>(navigator()->sheets().first()->content()), nullptr);
    EXPECT_EQ(version->tapCount(), 0);
    navigator()->pop();
    processEvents();

    // The next sheet needs five new taps; the fifth on the version line opens the error log.
    for (int i = 0; i < 4; ++i)
        tap(version, i % 2 == 0);
    EXPECT_TRUE(navigator()->sheets().isEmpty());
    tap(version, false);
    ASSERT_EQ(navigator()->sheets().size(), 1);
    EXPECT_NE(qobject_cast<ErrorLogModal*>(navigator()->sheets().first()->content()), nullptr);
}

// Records the windows the scraper asks for.
class RecordingWindows final : public WebViewWindowService {
public:
    class Window final : public WebViewWindow {
    public:
        void setVisible(bool) override {}
        void load(const QUrl&) override {}
        void openDevTools() override { ++devTools; }
        QCoro::Task<std::optional<QString>> evaluate(QString) override { co_return QStringLiteral("[]"); }
        void close() override { closed = true; }
        [[nodiscard]] bool isClosed() const override { return closed; }
        bool closed = false;
        int devTools = 0;
    };
    QCoro::Task<std::shared_ptr<WebViewWindow>> create(WebViewWindowOptions o) override
    {
        options.push_back(o);
        auto window = std::make_shared<Window>();
        windows.push_back(window);
        co_return window;
    }
    std::vector<WebViewWindowOptions> options;
    std::vector<std::shared_ptr<Window>> windows;
};

TEST_F(AccountScreensTest, BrowserViewSwitchMakesTheNextJobWindowVisible)
{
    store->set(StorageKeys::isBrowserConsoleEnabled, QStringLiteral("TRUE"), StoreOptions::defaults);
    auto* sheet = show(new BrowserSettingModal, 600);
    ASSERT_TRUE(test::waitUntil([&] { return sheet->isLoaded(); }));
    EXPECT_FALSE(sheet->browserViewSwitch()->isChecked());
    EXPECT_FALSE(sheet->browserConsoleSwitch()->isChecked()) << "TRUE in capitals is not true";

    auto windows = std::make_shared<RecordingWindows>();
    DesktopScrapService scraper(store, windows);
    // Room for two windows at once whatever machine runs the test (on two cores the first renderer
    // is measured before a second window opens).
    scraper.setMachineReadings([] { return JobWindowBudget::Machine{8, 16LL * 1024 * 1024}; });
    ScrapJob job;
    job.jobId = QStringLiteral("j1");
    job.type = QStringLiteral("HTML");
    job.url = QStringLiteral("http://127.0.0.1:18083/page"); // the local profile's X web host
    test::startJob(scraper, job);
    processEvents();
    ASSERT_EQ(windows->options.size(), 1u);
    EXPECT_FALSE(windows->options.back().visible);

    QTest::mouseClick(sheet->browserViewSwitch(), Qt::LeftButton);
    processEvents();
    EXPECT_TRUE(sheet->browserViewSwitch()->isChecked());
    EXPECT_EQ(store->get(StorageKeys::isBrowserViewEnabled, StoreOptions::defaults), QStringLiteral("true"));
    test::startJob(scraper, job);
    processEvents();
    ASSERT_EQ(windows->options.size(), 2u);
    EXPECT_TRUE(windows->options.back().visible) << "the next job's window is shown";

    QTest::mouseClick(sheet->browserViewSwitch(), Qt::LeftButton);
    processEvents();
    EXPECT_EQ(store->get(StorageKeys::isBrowserViewEnabled, StoreOptions::defaults), QStringLiteral("false"));
    clock->advance(60s);
}

TEST_F(AccountScreensTest, SaveDiagnosticsWritesTheArchiveWhereTheUserChoseAndSaysSo)
{
    QTemporaryDir out;
    QString suggested;
    SaveLocationChooser previous = saveLocationChooser();
    const QString target = out.filePath(QStringLiteral("mine.tar.gz"));
    saveLocationChooser() = [&](QWidget*, const SaveRequest& request) {
        suggested = request.suggested;
        return target;
    };
    auto* sheet = show(new BrowserSettingModal, 600);
    ASSERT_TRUE(test::waitUntil([&] { return sheet->isLoaded(); }));
    QSignalSpy saved(sheet, &BrowserSettingModal::diagnosticsSaved);
    QTest::mouseClick(sheet->diagnosticsButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return saved.count() == 1; }));
    EXPECT_TRUE(saved.first().first().toBool());
    EXPECT_TRUE(QFileInfo(suggested).fileName().startsWith(QStringLiteral("quenlo-diagnostics-"))) << suggested.toStdString();
    EXPECT_TRUE(QFile::exists(target));
    ASSERT_NE(DefaultSnackBar::instance().current(), nullptr);
    EXPECT_EQ(DefaultSnackBar::instance().current()->message(), QStringLiteral("Diagnostics saved to ") + QDir::toNativeSeparators(target));

    // Cancelled: nothing written, nothing said.
    saveLocationChooser() = [](QWidget*, const SaveRequest&) { return QString(); };
    QTest::mouseClick(sheet->diagnosticsButton(), Qt::LeftButton);
    processEvents();
    EXPECT_EQ(saved.count(), 1);
    saveLocationChooser() = previous;
    clock->advance(60s);
}

TEST_F(AccountScreensTest, ErrorLogSheetListsNewestFirstCopiesAndClears)
{
    await(FileLogger::logError(QStringLiteral("older problem"), QStringLiteral("#0 here")));
    clock->advance(1s);
    await(FileLogger::logError(QStringLiteral("newer problem"), QStringLiteral("#0 there")));
    auto* sheet = show(new ErrorLogModal, 600);
    ASSERT_TRUE(test::waitUntil([&] { return sheet->isLoaded(); }));
    ASSERT_EQ(sheet->entryCount(), 2);
    EXPECT_EQ(QString::fromStdString(sheet->entries().front()["message"].get<std::string>()), QStringLiteral("newer problem"));

    // A long press copies the report of the row.
    QListView* list = sheet->list();
    const QPoint first = list->visualRect(list->model()->index(0, 0)).center();
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, first);
    clock->advance(ErrorLogModal::kLongPress);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, first);
    processEvents();
    const QString copied = Platform::clipboard().text();
    EXPECT_TRUE(copied.startsWith(QStringLiteral("📋 Error Log\n") + QString(22, QChar(0x2500)) + QStringLiteral("\n🕒 Time:\n")));
    EXPECT_TRUE(copied.contains(QStringLiteral("💬 Message:\nnewer problem\n\n🧵 Trace:\n#0 there")));
    EXPECT_EQ(DefaultSnackBar::instance().current()->message(), QStringLiteral("Error Log Copied to Clipboard"));
    // A short press copies nothing.
    Platform::clipboard().setText(QString());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first);
    clock->advance(1s);
    EXPECT_EQ(Platform::clipboard().text(), QString());

    sheet->clearLogs();
    ASSERT_TRUE(test::waitUntil([&] { return sheet->entryCount() == 0; }));
    EXPECT_TRUE(sheet->findChild<TextView*>(QStringLiteral("noLogsFound"))->isVisible());
}

TEST(ErrorLogReportTest, MissingPartsHaveTheirFallbacks)
{
    nlohmann::ordered_json entry = {{"message", "boom"}};
    const QString report = ErrorLogModal::report(entry);
    EXPECT_TRUE(report.endsWith(QStringLiteral("🧵 Trace:\nNo trace")));
    EXPECT_TRUE(report.contains(QStringLiteral("🕒 Time:\nUnknown time")));
    EXPECT_EQ(ErrorLogModal::report(nlohmann::ordered_json::object()).count(QStringLiteral("No message")), 1);
}

TEST_F(AccountScreensTest, TheLimitsCardStoresEachLimitAndHandsItToTheRunningNode)
{
    AppSettings& settings = Platform::settings();
    settings.setMaxJobWindows(3);
    auto* card = show(new NodeLimitsCard, 600);
    EXPECT_FALSE(card->batterySwitch()->isChecked()) << "off by default";
    EXPECT_FALSE(card->meteredSwitch()->isChecked()) << "off by default";
    EXPECT_EQ(card->windowsDropdown()->shownValue(), 3) << "the stored cap";

    QTest::mouseClick(card->batterySwitch(), Qt::LeftButton);
    EXPECT_TRUE(settings.pauseOnBattery());
    EXPECT_TRUE(home->limits().pauseOnBattery);
    QTest::mouseClick(card->meteredSwitch(), Qt::LeftButton);
    EXPECT_TRUE(settings.pauseOnMetered());
    EXPECT_TRUE(home->limits().pauseOnMetered);
    EXPECT_EQ(card->windowsDropdown()->currentText(), QStringLiteral("3"));
    card->windowsDropdown()->activated(card->windowsDropdown()->findData(1));
    EXPECT_EQ(settings.maxJobWindows(), 1);
    EXPECT_EQ(home->limits().maxJobWindows, 1);
    EXPECT_EQ(scraper.windowLimit, 1);
    // "Automatic" (the default) leaves it to the machine; a number bounds what the machine takes.
    const int automatic = card->windowsDropdown()->findData(AppSettings::kAutomaticJobWindows);
    EXPECT_EQ(card->windowsDropdown()->itemText(automatic), QStringLiteral("Automatic"));
    card->windowsDropdown()->activated(automatic);
    EXPECT_EQ(settings.maxJobWindows(), AppSettings::kAutomaticJobWindows);
    EXPECT_EQ(scraper.windowLimit, AppSettings::kAutomaticJobWindows);
    QTest::mouseClick(card->batterySwitch(), Qt::LeftButton);
    EXPECT_FALSE(settings.pauseOnBattery());
    EXPECT_FALSE(home->limits().pauseOnBattery);

    // A cap edited by hand out of range counts as the default.
    QSettings(settings.path(), QSettings::IniFormat).setValue(QStringLiteral("limits/maxJobWindows"), 99);
    EXPECT_EQ(AppSettings(settings.path()).maxJobWindows(), AppSettings::kDefaultJobWindows);
}

TEST_F(AccountScreensTest, TheProxyCardKeepsTheSettingWithThePasswordInTheKeychainAndSaysWhatIsInUse)
{
    auto* card = show(new ProxyCard, 600);
    EXPECT_EQ(card->modeDropdown()->shownValue(), static_cast<int>(ProxyMode::system)) << "the system setting by default";
    EXPECT_FALSE(card->hostField()->isVisible()) << "no fields for the system setting";
    EXPECT_EQ(card->statusText(), QStringLiteral("In use: No proxy"));

    // Chosen as a person chooses: the selection moves, then the choice is told.
    const int socks = card->modeDropdown()->findData(static_cast<int>(ProxyMode::socks5));
    card->modeDropdown()->setCurrentIndex(socks);
    emit card->modeDropdown()->activated(socks);
    ASSERT_TRUE(card->hostField()->isVisible());
    EXPECT_EQ(card->portField()->text(), QStringLiteral("1080")) << "the usual port of the kind";
    // Saving without a host says what is missing and changes nothing.
    QTest::mouseClick(card->saveButton(), Qt::LeftButton);
    EXPECT_TRUE(test::waitUntil([&] { return card->statusText() == QStringLiteral("Enter the proxy's host name or address."); }, 3000)) << card->statusText().toStdString();
    EXPECT_EQ(Platform::settings().proxy()->mode, ProxyMode::system);

    QTest::keyClicks(card->hostField(), QStringLiteral("exit.example"));
    QTest::keyClicks(card->userField(), QStringLiteral("alice"));
    QTest::keyClicks(card->passwordField(), QStringLiteral("hunter2-secret"));
    EXPECT_EQ(card->passwordField()->echoMode(), QLineEdit::Password);
    QTest::mouseClick(card->saveButton(), Qt::LeftButton);
    EXPECT_TRUE(test::waitUntil([&] { return card->statusText() == QStringLiteral("In use: SOCKS5 proxy exit.example:1080 (login a•••)"); }, 3000))
        << card->statusText().toStdString();
    EXPECT_EQ(Platform::settings().proxy()->host, QStringLiteral("exit.example"));
    EXPECT_EQ(store->get(StorageKeys::proxyPassword, StoreOptions::defaults), QStringLiteral("hunter2-secret"));
    QFile file(Platform::settings().path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("hunter2-secret")) << "the password is never in the settings file";
    ProxyConfig::current().apply(ProxyPlan(ProxySettings(), EnvironmentProxies()));
}

TEST_F(AccountScreensTest, TheNotificationsCardHasASwitchPerKindEachOnByDefault)
{
    auto* card = show(new NotificationSettingsCard, 600);
    ASSERT_EQ(card->switches().size(), 4);
    for (ToggleSwitch* toggle : card->switches())
        EXPECT_TRUE(toggle->isChecked()) << toggle->objectName().toStdString();
    QTest::mouseClick(card->switches()[2], Qt::LeftButton);
    EXPECT_FALSE(Platform::settings().notifies(AppSettings::Notice::limits));
    EXPECT_TRUE(Platform::settings().notifies(AppSettings::Notice::channel));
}

TEST_F(AccountScreensTest, APausedNodeSaysWhyUnderItsControl)
{
    auto* earnings = show(new EarningContainer, 600);
    HomeState state;
    state.node = NodeStatus::on();
    earnings->setState(state);
    processEvents();
    EXPECT_FALSE(earnings->pausedNotice()->isVisible());
    state.node = NodeStatus::paused(QStringLiteral("on battery power"));
    earnings->setState(state);
    processEvents();
    EXPECT_TRUE(earnings->pausedNotice()->isVisible());
    EXPECT_EQ(earnings->pausedNotice()->text(), QStringLiteral("Paused on battery power. New jobs are declined until that changes."));
    state.node = NodeStatus::on();
    earnings->setState(state);
    processEvents();
    EXPECT_FALSE(earnings->pausedNotice()->isVisible());
}

} // namespace
} // namespace qn
