// Renders every screen at the widths that matter into PNG files, with the real fonts, assets, web
// engine and localnet behind them, so that people can look at them.
//
//   screenshots OUTPUT_DIR [SCREEN ...]     (all screens when none is named)

#include "fakes.h"
#include "localnet_process.h"
#include "memory_store.h"
#include "screen_fixture.h"

#include "app/app.h"
#include "app/application.h"
#include "app/configure_dependencies.h"
#include "app/data_folder_notice.h"
#include "core/async/spawn.h"
#include "core/env/app_env.h"
#include "core/network/address_policy.h"
#include "core/injection/service_registry.h"
#include "core/navigation/navigator.h"
#include "core/overlay/loading_overlay.h"
#include "core/platform/deep_links.h"
#include "core/platform/platform.h"
#include "core/platform/qt_platform.h"
#include "core/platform/qt_services.h"
#include "core/platform/qt_web_view_window.h"
#include "core/storage/app_settings.h"
#include "core/storage/storage_keys.h"
#include "feature/app/data/twitter_entity.h"
#include "feature/app/presentation/app_controller.h"
#include "feature/auth/presentation/pages/auth_x_page.h"
#include "feature/auth/presentation/pages/referral_register_page.h"
#include "feature/node/home_controller.h"
#include "feature/node/node_switch.h"
#include "core/platform/renderer_sandbox.h"
#include "feature/dashboard/presentation/views/desktop_application_status.h"
#include "feature/dashboard/presentation/views/earning_container.h"
#include "feature/dashboard/presentation/views/reward_bar_chart.h"
#include "feature/node/node_status.h"
#include "core/log/log.h"
#include "feature/shell/home_desktop_view.h"
#include "feature/profile/profile_page.h"
#include "feature/profile/proxy_card.h"
#include "feature/widgets/dropdown.h"
#include "feature/referral/presentation/referral_controller.h"
#include "feature/referral/presentation/referral_page.h"
#include "await.h"
#include "app/translations.h"
#include "core/async/clock.h"
#include "feature/activity/activity_controller.h"
#include "feature/activity/activity_page.h"
#include "feature/node/activity/activity_log.h"
#include "feature/node/scrap_job.h"
#include "feature/rewards/presentation/reward_history_view.h"
#include "feature/rewards/presentation/reward_page.h"
#include "feature/widgets/browser_setting_modal.h"
#include "feature/widgets/default_snack_bar.h"
#include "feature/widgets/error_log_modal.h"
#include "integration/ed25519_key_identity.h"

#include <QCoroTask>
#include <QDir>
#include <QMouseEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWebEngineView>

#include <cstdio>
#include <functional>
#include <map>

namespace qn::shots {

namespace {

// Drives the real application through its screens and writes a picture of each to a PNG file. The
// entry point registers the platform services and starts one localnet for the whole run, then
// calls the chosen screen functions. Each of those opens a fresh session, waits for controllers or
// widgets to reach the wanted state, and grabs the window. The services live in a global registry
// that is emptied for every session, so references to controllers must not be kept from one to the
// next. The display language and the file name suffix are shared too, and whoever changes them
// puts them back.
struct Session {
    std::unique_ptr<QWidget> window;
    // Owned by the window: adding it to the layout gives it that parent, so this pointer is valid
    // only as long as the window lives.
    MyApp* app = nullptr;
};

// Opens application sessions one after another against the same localnet and saves pictures of
// them. Only one session can be in use at a time, because opening the next one resets the services
// the earlier one works with.
class Studio {
public:
    // The localnet is held by reference and must outlive the studio.
    Studio(QString output, test::LocalnetProcess& localnet)
        : m_output(std::move(output))
        , m_localnet(localnet)
    {
    }

    // A fresh application (empty registry, the given store) in a window of `size`.
    // `newUser`: a user who has just joined (no rewards yet), instead of one of localnet's demo users.
    Session open(QSize size, bool signedIn, bool newUser = false)
    {
        // What the previous session left in the global singletons goes first, so that nothing of
        // it reaches the new pictures.
        DefaultSnackBar::instance().reset();
        ServiceRegistry::instance().reset();
        // A new store for each session: a key or X session written for an earlier one is not found
        // here. The studio keeps a share of it, so signIn can fill it after it is registered.
        m_store = std::make_shared<test::MemoryStore>();
        Platform::registerSecureStore(m_store);
        // Signing in comes before the dependencies are configured, so that whatever they read from
        // the store at their start is already in it.
        if (signedIn)
            signIn(newUser);
        // Wired before the configuration, which takes the resulting addresses as its argument.
        const ServiceAddresses addresses = test::wireToLocalnet(m_localnet);
        bool done = false;
        // The lambda captures nothing, because the closure object is gone at the end of this
        // statement while the coroutine may still be suspended. What it needs is passed as
        // parameters, which live in the coroutine's own frame; `done` is passed by reference so
        // that the wait below can see it change.
        spawn([](ServiceAddresses a, bool& d) -> QCoro::Task<> {
            co_await configureDependencies(std::move(a));
            d = true;
        }(addresses, done));
        (void)QTest::qWaitFor([&] { return done; }, 5000);
        Session session;
        session.window = std::make_unique<QWidget>();
        session.window->resize(size);
        auto* layout = new QVBoxLayout(session.window.get());
        // Without margins the application fills the window, so the picture holds the application
        // at exactly the requested size.
        layout->setContentsMargins(0, 0, 0, 0);
        session.app = new MyApp;
        layout->addWidget(session.app);
        session.window->show();
        (void)QTest::qWaitForWindowExposed(session.window.get());
        return session;
    }

    // Writes a signed-in user straight into the store, without going through the login pages. It
    // needs the store that open() has just created.
    void signIn(bool newUser)
    {
        // A new key each time gives every session a user of its own, so what one session does to
        // its account does not show in the next.
        const Ed25519KeyIdentity key = Ed25519KeyIdentity::generate();
        m_store->set(StorageKeys::pubKey, key.derPublicKeyHex());
        m_store->set(StorageKeys::privKey, key.secretKeyHex());
        // One of localnet's demo users (a reward history, a chart, a balance), unless a new one at
        // zero is asked for (localnet registers it on its first call).
        if (!newUser)
            m_localnet.control("PUT", QStringLiteral("/_control/users/") + key.principal().toText());
        // A made-up X account, stored as JSON under the session key. Its thumbnail comes from
        // localnet's X origin, so the picture loads without the real site.
        TwitterEntity twitter;
        twitter.authToken = QStringLiteral("shot-token");
        twitter.authTokenSecret = QStringLiteral("shot-secret");
        twitter.userId = 1234567890123LL;
        twitter.userName = QStringLiteral("Ada Lovelace");
        twitter.screenName = QStringLiteral("ada_quenlo");
        twitter.thumbnail = m_localnet.xWebOrigin() + QStringLiteral("/images/ada_normal.png");
        m_store->set(StorageKeys::twitterSession, QString::fromStdString(twitter.toJson().dump()));
    }

    // Put after every picture's name (e.g. "-de" for the German ones).
    void setSuffix(const QString& suffix) { m_suffix = suffix; }

    // The file name is built from the name, the suffix and the window's current width: "dashboard"
    // with "-de" at 1440 pixels becomes "dashboard-de-1440.png". The height is not part of it, so
    // two pictures with the same name and width overwrite each other. A file that cannot be
    // written is reported on stderr and the run goes on.
    void save(QWidget* window, const QString& name)
    {
        // Gives pending layout and paint work time to finish before the window is grabbed.
        settle(300);
        const QString path = m_output + QLatin1Char('/') + name + m_suffix + QLatin1Char('-') + QString::number(window->width()) + QStringLiteral(".png");
        if (!window->grab().save(path))
            std::fprintf(stderr, "screenshots: cannot write %s\n", qPrintable(path));
        else
            std::printf("%s\n", qPrintable(path));
    }

    // Keeps the event loop running while it waits, so timers, network replies and repaints go on;
    // a plain sleep would hold them up.
    static void settle(int ms)
    {
        QTest::qWait(ms);
        QCoreApplication::processEvents();
    }

    // Runs the event loop until the condition holds, and returns false when the time is up. A
    // caller that drops the result carries on after a timeout and takes the picture of whatever is
    // there.
    static bool waitFor(const std::function<bool()>& ready, int ms = 10000) { return QTest::qWaitFor(ready, ms); }

    test::LocalnetProcess& localnet() { return m_localnet; }

private:
    QString m_output;
    // Stays in force across sessions until it is set again.
    QString m_suffix;
    test::LocalnetProcess& m_localnet;
    // Replaced by each open(); null before the first.
    std::shared_ptr<test::MemoryStore> m_store;
};

// Looked up at every use, since open() empties the registry and a reference kept from an earlier
// session would dangle.
AppController& appController() { return ServiceRegistry::instance().get<AppController>(); }
HomeController& homeController() { return ServiceRegistry::instance().get<HomeController>(); }

// Follows the login from the first page to X's sheet, then shows the referral page without
// completing the login.
void signInScreens(Studio& studio, QSize size)
{
    // Not signed in: the store is empty, so the application starts at its sign-in page.
    Session s = studio.open(size, false);
    (void)Studio::waitFor([] { return !LoadingOverlay::isShown(); });
    studio.save(s.window.get(), QStringLiteral("sign-in"));

    // Started without waiting for its end. The sign that it got far enough is the navigator's
    // depth: the first page plus the one pushed on it makes 2.
    spawn(appController().internetIdentityLogin());
    (void)Studio::waitFor([&] { return s.app->navigator()->depth() == 2; });
    studio.save(s.window.get(), QStringLiteral("connect-x"));

    // The login cannot finish here, as nobody fills in X's page, so the wait is for the web view
    // to appear and not for the task.
    spawn(appController().twitterLoginV2());
    (void)Studio::waitFor([&] { return s.app->findChild<QWebEngineView*>(QStringLiteral("xLoginWebView")) != nullptr; });
    // Looked up again and checked, because the wait above may have run out without a view.
    if (auto* view = s.app->findChild<QWebEngineView*>(QStringLiteral("xLoginWebView"))) {
        bool loaded = false;
        QObject::connect(view, &QWebEngineView::loadFinished, view, [&loaded] { loaded = true; });
        (void)Studio::waitFor([&] { return loaded; });
    }
    studio.save(s.window.get(), QStringLiteral("x-login-sheet"));

    // Leaves the unfinished login behind and pushes the next pages by hand, since they would
    // otherwise come only after a completed one.
    s.app->navigator()->popToFirst();
    auto* x = new AuthXPage;
    s.app->navigator()->push(x);
    s.app->navigator()->push(new ReferralRegisterPage);
    Studio::settle(100);
    studio.save(s.window.get(), QStringLiteral("referral-code"));
    // Only the message is shown; no code is entered or sent.
    showSnackBar(s.app, QStringLiteral("Invalid referral code"), true);
    studio.save(s.window.get(), QStringLiteral("referral-code-refused"));
}

// `tooltip` adds the pictures after a resize and with the chart's tooltip; `newUser` leaves out
// the pictures of the node's notices. A width of 750 or more is named as the dashboard, so 1440
// and 1920 are wide and 600 is narrow.
void homeScreens(Studio& studio, QSize size, bool tooltip, bool newUser = false)
{
    Session s = studio.open(size, true, newUser);
    (void)Studio::waitFor([] {
        // Both parts are needed: the user's data and the chart's may arrive at different times,
        // and a picture between them would be half filled.
        const HomeState& state = homeController().state();
        return state.userDataEntity.has_value() && !state.chartData.isEmpty();
    });
    (void)Studio::waitFor([] { return !LoadingOverlay::isShown(); });
    Studio::settle(500); // pictures from the image cache
    studio.save(s.window.get(), QString(size.width() >= 750 ? QStringLiteral("dashboard") : QStringLiteral("home-narrow")) + (newUser ? QStringLiteral("-new-user") : QString()));
    // Paused where the browser's sandbox cannot run, and offline behind a proxy that cannot be
    // reached: the notices under the switch, as the node's next state would show them.
    const std::pair<NodeStatus, QString> notices[] = {
        {NodeStatus::paused(QString::fromLatin1(RendererSandbox::kJobsRefused)), QStringLiteral("paused")},
        {NodeStatus::offline(QString::fromLatin1(nodeReason::proxyUnreachable)), QStringLiteral("offline")},
    };
    // Hands a state directly to the widgets; the controller's own state stays as it is. The
    // visibility checks skip a widget that exists but is not on display in the current layout.
    const auto showNode = [&](const HomeState& state) {
        if (auto* status = s.app->findChild<DesktopApplicationStatus*>(); status && status->isVisible())
            status->setState(state);
        if (auto* earnings = s.app->findChild<EarningContainer*>(); earnings && earnings->isVisible())
            earnings->setState(state);
        Studio::settle(100);
    };
    for (const auto& [node, name] : notices) {
        if (newUser)
            break;
        // Only the node's status differs from the real state, so the balance and the chart stay
        // filled in under the notice.
        showNode(homeController().state().copyWith({.node = node}));
        studio.save(s.window.get(), QString(size.width() >= 750 ? QStringLiteral("dashboard-") : QStringLiteral("home-narrow-")) + name);
    }
    // Puts the widgets back to the controller's real state, since the last notice would otherwise
    // stay in the pictures that follow.
    showNode(homeController().state());
    if (!tooltip)
        return;
    // Narrower and back: the chart still ends at today.
    s.window->resize(600, size.height());
    // Waiting between the two resizes lets the narrow layout really be applied; back to back, the
    // chart might never be laid out at 600.
    Studio::settle(200);
    s.window->resize(size);
    Studio::settle(200);
    studio.save(s.window.get(), QStringLiteral("dashboard-after-resize"));
    auto* chart = s.app->findChild<RewardBarChart*>();
    if (!chart || chart->rows().isEmpty())
        return;
    // The third bar from the end: with 30 rows this is index 27, where the last is 29.
    const int index = static_cast<int>(chart->rows().size()) - 3;
    const QPointF at = chart->barRect(index).center();
    // A hover without any button pressed, sent straight to the chart, so the real pointer does not
    // matter. sendEvent delivers it before returning and does not take ownership, which is why the
    // event can live on the stack.
    QMouseEvent move(QEvent::MouseMove, at, chart->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(chart, &move);
    studio.save(s.window.get(), QStringLiteral("chart-tooltip"));
}

// A morning's jobs, one of each outcome, for the activity page (once per run).
void seedActivity()
{
    ActivityLog& log = ServiceRegistry::instance().get<ActivityLog>();
    // One row is enough to ask for, as only the total counts. A log that already has rows is left
    // alone, so a later size does not add the same job ids again.
    if (test::await(log.page(1, 1)).totalRows > 0)
        return;
    // Without a value, `records` means that no count is reported, and `reward` that nothing is
    // credited for the job.
    struct Job {
        const char* id;
        const char* type;
        const char* url;
        int seconds;
        ActivityOutcome outcome;
        std::optional<int> records;
        const char* reason;
        std::optional<double> reward;
    };
    const Job jobs[] = {
        {"a1", "TWITTER_PROFILE", "https://x.com/ada_quenlo?lang=en", 42, ActivityOutcome::sent, 20, "", 0.5},
        {"a2", "TWITTER_POST", "https://x.com/ada_quenlo/status/1777", 37, ActivityOutcome::sent, 11, "", 0.5},
        {"a3", "TWITTER_FOLLOW_LIST", "https://x.com/ada_quenlo/following", 65, ActivityOutcome::sent, 100, "", 0.5},
        {"a4", "HTML", "https://example.org/news/today", 4, ActivityOutcome::sent, 1, "", std::nullopt},
        {"a5", "HTML", "http://10.0.0.8/admin", 0, ActivityOutcome::refused, std::nullopt, AddressPolicy::kPrivateAddress, std::nullopt},
        {"a6", "HTML", "https://example.org/slow", 120, ActivityOutcome::failed, std::nullopt, "the page did not finish loading within 120 s", std::nullopt},
        {"a7", "TWITTER_PROFILE", "https://x.com/grace_h", 6, ActivityOutcome::loginWall, std::nullopt, "", std::nullopt},
        {"a8", "TWITTER_PROFILE", "https://x.com/grace_h", 48, ActivityOutcome::sent, 20, "", 0.5},
    };
    // The jobs start an hour ago and follow each other every 300 seconds, so the eighth starts
    // 2100 seconds after the first, 25 minutes before now. The longest takes 120 seconds, so none
    // overlaps the next or ends in the future.
    QDateTime at = Clock::current().now().addSecs(-3600);
    for (const Job& job : jobs) {
        ScrapJob scrap;
        scrap.jobId = QString::fromLatin1(job.id);
        scrap.type = QString::fromLatin1(job.type);
        scrap.url = QString::fromLatin1(job.url);
        scrap.receivedAt = at;
        // The id ties the three calls together: the job is started first, then ended, and then
        // credited if it has a reward.
        log.jobStarted(scrap);
        log.jobEnded(scrap.jobId, job.outcome, at.addSecs(job.seconds), job.records, QString::fromLatin1(job.reason));
        if (job.reward)
            log.rewardCredited(scrap.jobId, *job.reward);
        at = at.addSecs(300);
    }
}

// Visits the signed-in user's pages in one session. The wide layout changes pages through the
// desktop view's menu, the narrow one by pushing them on the navigator; the profile and the sheets
// are opened the same way in both.
void accountScreens(Studio& studio, QSize size)
{
    Session s = studio.open(size, true);
    (void)Studio::waitFor([] { return homeController().state().userDataEntity.has_value(); });
    (void)Studio::waitFor([] { return !LoadingOverlay::isShown(); });
    Navigator* navigator = s.app->navigator();
    const bool wide = size.width() >= 750;
    // Finds the menu entry by its id and selects it through the desktop view. Nothing happens when
    // there is no such view or entry. The ids used below are 2 for the rewards, 3 for the
    // referrals and 4 for the activity.
    auto openWide = [&](int id) {
        if (auto* desktop = s.app->findChild<HomeDesktopView*>())
            for (const DesktopMenu& menu : desktop->menus())
                if (menu.id == id)
                    desktop->onChangeMenu(menu);
    };
    if (wide)
        openWide(2);
    else
        RewardPage::push(s.app);
    (void)Studio::waitFor([&] {
        // The table may exist before its rows arrive, so both the rows and the end of the loading
        // overlay are awaited.
        auto* table = s.app->findChild<RewardTableBody*>();
        return table && !table->rows().isEmpty() && !LoadingOverlay::isShown();
    });
    studio.save(s.window.get(), QStringLiteral("reward-history"));
    if (wide) {
        openWide(3);
    } else {
        // The previous page is taken off before the next is pushed, so the narrow layout's pages
        // do not pile up.
        navigator->pop();
        ReferralPage::push(s.app);
    }
    (void)Studio::waitFor([] { return ServiceRegistry::instance().get<ReferralController>().state().status == RequestStatus::success; });
    studio.save(s.window.get(), QStringLiteral("referral"));
    // Filled before the page opens, so that its first load already finds the jobs. It has to come
    // after open(), since the log is taken from this session's registry.
    seedActivity();
    if (wide) {
        openWide(4);
    } else {
        navigator->pop();
        ActivityPage::push(s.app);
    }
    (void)Studio::waitFor([&] {
        auto* page = s.app->findChild<ActivityPage*>();
        return page && page->controller().state().slice.totalRows > 0;
    });
    Studio::settle(200);
    studio.save(s.window.get(), QStringLiteral("activity"));
    // From here on both layouts take the same path, starting at the first page.
    navigator->popToFirst();
    Studio::settle(100);
    ProfilePage::push(s.app);
    Studio::settle(300);
    studio.save(s.window.get(), QStringLiteral("profile"));
    // The foot of the profile: the settings and the limits.
    if (auto* profile = s.app->findChild<ProfilePage*>())
        for (QScrollArea* scroll : profile->findChildren<QScrollArea*>())
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    Studio::settle(200);
    studio.save(s.window.get(), QStringLiteral("profile-limits"));
    // The proxy card with a SOCKS5 proxy entered (not saved), scrolled into view.
    if (auto* proxy = s.app->findChild<ProxyCard*>()) {
        // The entry is found by its mode and not by a fixed position, so the order of the list can
        // change.
        const int socks = proxy->modeDropdown()->findData(static_cast<int>(ProxyMode::socks5));
        proxy->modeDropdown()->setCurrentIndex(socks);
        // Qt's combo boxes emit this signal only for a choice made by the user, not for a change
        // made by code, so it is emitted by hand to have the card react as it would to a click.
        emit proxy->modeDropdown()->activated(socks);
        proxy->hostField()->setText(QStringLiteral("proxy.example"));
        proxy->userField()->setText(QStringLiteral("ada"));
        proxy->passwordField()->setText(QStringLiteral("shown-as-dots"));
        // Lets the card take its new layout first; scrolling before that would aim at its old
        // size.
        Studio::settle(100);
        // Leaves 16 pixels above or below the card. Qt ignores the call for a scroll area that
        // does not contain it, so all of them can be asked.
        if (auto* profile = s.app->findChild<ProfilePage*>())
            for (QScrollArea* scroll : profile->findChildren<QScrollArea*>())
                scroll->ensureWidgetVisible(proxy, 0, 16);
    }
    Studio::settle(200);
    studio.save(s.window.get(), QStringLiteral("profile-proxy"));
    navigator->showBottomSheet(new BrowserSettingModal, {});
    Studio::settle(200);
    studio.save(s.window.get(), QStringLiteral("dev-settings"));
    // Closes the settings sheet, so that the error log does not open on top of it.
    navigator->pop();
    // Two entries made for the picture; they must be logged before the sheet below is created, so
    // that it has something to list.
    Log::error(QStringLiteral("Failed to fetch Twitter oauth_token: the request-token reply has no oauth_token"), QStringLiteral("#0 example"));
    Log::error(QStringLiteral("getUserData error connection refused"), QStringLiteral("#0 example"));
    Studio::settle(100);
    navigator->showBottomSheet(new ErrorLogModal, {.heightFactor = 0.8});
    Studio::settle(300);
    studio.save(s.window.get(), QStringLiteral("error-log"));
}

// The node on, X's session on this computer ended: a job met X's login wall.
void xSessionScreens(Studio& studio, QSize size)
{
    Session s = studio.open(size, true);
    (void)Studio::waitFor([] { return homeController().state().userDataEntity.has_value() && !LoadingOverlay::isShown(); });
    (void)ServiceRegistry::instance().get<NodeSwitch>().set(true, NodeSwitch::Remember::no);
    (void)Studio::waitFor([] { return homeController().channel().wsClientId().has_value(); });
    // The page is on localnet's X origin, so the job does not load anything from the real site.
    const std::string url = studio.localnet().xWebOrigin().toStdString() + "/ada_quenlo?posts=3";
    // Sent only after the wait for the client id above, as the job needs a connected node to go
    // to.
    studio.localnet().control("POST", QStringLiteral("/_control/ws/job"),
                              {{"job", {{"type", "TWITTER_PROFILE"}, {"url", url}, {"job_id", "shot-walled"}, {"post_count", 3}}}, {"reward", 0.5}});
    // The node has to load a page before it can meet the wall, hence a minute instead of the usual
    // ten seconds. After a timeout the pictures are still taken, with this message as the hint
    // that they show the wrong state.
    if (!Studio::waitFor([] { return homeController().state().xSessionLapsed; }, 60000))
        std::fprintf(stderr, "screenshots: the job never met X's login wall\n");
    Studio::settle(500);
    const bool wide = size.width() >= 750;
    studio.save(s.window.get(), wide ? QStringLiteral("x-session-ended") : QStringLiteral("x-session-ended-narrow"));
    if (!wide) {
        // The narrow layout's X row is on the profile.
        ProfilePage::push(s.app);
        Studio::settle(300);
        studio.save(s.window.get(), QStringLiteral("x-session-ended-profile"));
    }
    (void)ServiceRegistry::instance().get<NodeSwitch>().set(false, NodeSwitch::Remember::no);
    // Gives the node time to act on being switched off before the session's window is destroyed.
    Studio::settle(300);
}

} // namespace

// Returns 1 when localnet is not running and 0 otherwise, even if single pictures could not be
// written.
int run(const QString& output, const QStringList& only)
{
    // Holds the settings and the image cache of this run. Declared first, it is deleted last,
    // after everything that uses its path.
    QTemporaryDir support;
    // These registrations are made once and serve every session; only the secure store is replaced
    // by open().
    Platform::registerPaths(std::make_shared<test::FakePaths>(support.path()));
    Platform::registerScreen(std::make_shared<test::FakeScreen>(QSize(1920, 1080)));
    Platform::registerAppInfo(std::make_shared<test::FixedVersion>());
    Platform::registerClipboard(std::make_shared<QtClipboard>());
    Platform::registerImageCache(std::make_shared<QtImageCache>(support.path() + QStringLiteral("/image_cache")));
    Platform::registerDeepLinks(std::make_shared<DeepLinkService>());
    Platform::registerSettings(std::make_shared<AppSettings>(support.path() + QStringLiteral("/settings.ini")));
    // Otherwise a picture could catch a page or sheet halfway through its movement.
    Navigator::setAnimationsEnabled(false);
    LoadingOverlay::configure(LoadingOverlayStyle{});

    // With this option localnet registers unknown users by itself, which the new users of signIn
    // rely on.
    test::LocalnetProcess localnet({QStringLiteral("--auto-register")});
    if (!localnet.isRunning())
        return 1;
    // Also creates missing parent folders and accepts an existing one. A failure shows up later,
    // when a picture cannot be written.
    QDir().mkpath(output);
    Studio studio(output, localnet);

    const std::map<QString, std::function<void()>> screens = {
        {QStringLiteral("sign-in"), [&] {
             signInScreens(studio, {1440, 900});
             signInScreens(studio, {600, 900});
         }},
        {QStringLiteral("account"), [&] {
             accountScreens(studio, {1440, 900});
             accountScreens(studio, {600, 900});
         }},
        {QStringLiteral("x-session"), [&] {
             xSessionScreens(studio, {1440, 900});
             xSessionScreens(studio, {600, 900});
         }},
        {QStringLiteral("home"), [&] {
             homeScreens(studio, {1440, 900}, true);
             homeScreens(studio, {1920, 1080}, false);
             homeScreens(studio, {600, 900}, false);
             homeScreens(studio, {1440, 900}, false, true);
         }},
        // The message window of a desktop app whose data folder a headless node holds, in both languages.
        {QStringLiteral("data-folder"), [&] {
             // Invented values for the text alone: no folder is locked and no process is looked
             // up.
             const DataFolderRefusal refusal{.folder = QDir::homePath() + QStringLiteral("/.local/share/quenlonetwork"), .held = true, .holder = 4242, .error = {}};
             // A default-constructed locale is a copy of the current default, kept here to restore
             // the language afterwards.
             const QLocale previous;
             for (const bool german : {false, true}) {
                 installTranslations(german ? QLocale(QLocale::German, QLocale::Germany) : previous);
                 studio.setSuffix(german ? QStringLiteral("-de") : QString());
                 // Built anew in each round, after the translations are installed, so that its
                 // texts come out in that round's language.
                 const std::unique_ptr<QMessageBox> notice = dataFolderNotice(refusal);
                 notice->show();
                 studio.save(notice.get(), QStringLiteral("data-folder"));
             }
             // Without this, the screens rendered afterwards would carry "-de" in their names.
             studio.setSuffix(QString());
             installTranslations(previous);
         }},
        // The screens in German ("-de" after the names), for text that does not fit.
        {QStringLiteral("german"), [&] {
             const QLocale previous;
             // Set before the next line, whose QLocale() picks up this default. Code that formats
             // numbers and dates with the default locale follows it as well.
             QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
             installTranslations(QLocale());
             studio.setSuffix(QStringLiteral("-de"));
             homeScreens(studio, {1440, 900}, false);
             homeScreens(studio, {600, 900}, false);
             homeScreens(studio, {1440, 900}, false, true);
             accountScreens(studio, {1440, 900});
             accountScreens(studio, {600, 900});
             studio.setSuffix(QString());
             // `previous` still holds the earlier locale, as changing the default does not alter
             // existing QLocale objects.
             QLocale::setDefault(previous);
             installTranslations(previous);
         }},
    };
    // The map is sorted by key, so the order is account, data-folder, german, home, sign-in,
    // x-session, whatever the order on the command line. A name that matches no screen is passed
    // over silently.
    for (const auto& [name, render] : screens) {
        if (only.isEmpty() || only.contains(name))
            render();
    }
    // The sessions' windows are gone by now, as each is local to its screen function. The services
    // are dropped here, while localnet and the temporary folder still exist.
    DefaultSnackBar::instance().reset();
    ServiceRegistry::instance().reset();
    Platform::reset();
    return 0;
}

} // namespace qn::shots

int main(int argc, char** argv)
{
    // Qt WebEngine needs shared OpenGL contexts, and the attribute has to be set before the
    // application object is created.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Qt WebEngine accepts custom URL schemes only before it is initialised, so this too comes
    // ahead of the application.
    qn::registerUrlSchemes();
    qn::Application app(argc, argv);
    // Taken from Qt and not from argv, so options that Qt handles itself are already removed;
    // mid(1) drops the program's name.
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: screenshots OUTPUT_DIR [SCREEN ...]\n");
        return 2;
    }
    // Removes the folder from the list, so that only the names of screens are left; an empty list
    // means all of them.
    const QString output = args.takeFirst();
    return qn::shots::run(output, args);
}
