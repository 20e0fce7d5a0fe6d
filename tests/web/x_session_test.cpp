// The X session of this computer in the real engine: the X login sheet signs in on localnet's X,
// the job windows of X's pages read X with that session and other sites' windows without it, the
// session outlives the profile that made it (also one started afresh), and a sign-out erases it from the engine and the disk.
#include "app_fixture.h"
#include "await.h"
#include "await_advancing.h"
#include "localnet_process.h"
#include "x_session.h"

#include "core/async/spawn.h"
#include "core/network/egress_guard.h"
#include "core/platform/browser_profiles.h"
#include "core/platform/qt_web_view_window.h"
#include "core/platform/session_cookies.h"
#include "core/platform/web_engine.h"
#include "feature/auth/presentation/views/auth_x_webview.h"
#include "feature/utils/desktop_webview_utils.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QNetworkCookie>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace qn {
namespace {

using namespace std::chrono_literals;
using test::await;
using test::waitUntil;
using Json = nlohmann::ordered_json;

class XSessionTest : public test::AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        ASSERT_TRUE(localnet.isRunning());
        // localnet's X web pages and its authorization pages, on this localnet's ports.
        const QString oauthHost = QStringLiteral("127.0.0.1:%1").arg(QUrl(localnet.xOrigin()).port());
        const AddressPolicy engine(QStringList{localnet.xWebHostPort(), oauthHost});
        EgressGuard::instance().setPolicy(engine);
        BrowserProfiles::instance().setPolicy(engine.withDocumentScheme(QStringLiteral("quenlonetwork")));
        windows = std::make_shared<QtWebViewWindowService>(AddressPolicy(QStringList{localnet.xWebHostPort()}));
        hosts = XLoginHosts{localnet.xWebOrigin(), localnet.xOrigin(), QStringLiteral("quenlonetwork")};
    }
    void TearDown() override
    {
        windows.reset();
        AppFixture::TearDown();
    }

    // localnet's record of the visits of `path` (no query) on its X pages: each names the account
    // whose session came with it, or null when the browser had none.
    std::vector<Json> visits(const std::string& path)
    {
        std::vector<Json> out;
        const Json sessions = localnet.control("GET", QStringLiteral("/_control/x/sessions"));
        for (const Json& visit : sessions["visits"])
            if (visit["path"] == path)
                out.push_back(visit);
        return out;
    }
    // A job window (with the X session's browser data, or keeping none) reading `path` of X: whose session came with it.
    Json readAs(bool xSession, const QString& path, std::shared_ptr<WebViewWindow>* keep = nullptr)
    {
        std::shared_ptr<WebViewWindow> window = await(createDesktopWebview(*windows, false, xSession));
        const QUrl address(localnet.xWebOrigin() + path);
        const size_t seen = visits(address.path().toStdString()).size();
        window->load(address);
        Json account;
        EXPECT_TRUE(waitUntil([&] {
            const std::vector<Json> now = visits(address.path().toStdString());
            if (now.size() <= seen)
                return false;
            account = now.back()["account"];
            return true;
        })) << "no visit of " << path.toStdString();
        if (keep)
            *keep = window;
        else
            window->close();
        return account;
    }
    // Whether any file under the support directory holds `text`.
    bool onDisk(const QByteArray& text)
    {
        QDirIterator files(supportDir(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text))
                return true;
        }
        return false;
    }
    // Lets closed windows go (their pages, kept for the next windows, draw tiny for a moment
    // first), and the deferred deletes run, so their profile shares go.
    void letWindowsGo()
    {
        waitUntil([] { return false; }, 600);
        for (int i = 0; i < 5; ++i)
            processEvents();
    }
    QString sheetText(AuthXWebview& sheet, const QString& script)
    {
        std::optional<QString> value;
        sheet.view()->page()->runJavaScript(script, [&value](const QVariant& v) { value = v.toString(); });
        waitUntil([&] { return value.has_value(); }, 3000);
        return value.value_or(QString());
    }

    test::LocalnetProcess localnet;
    std::shared_ptr<QtWebViewWindowService> windows;
    XLoginHosts hosts;
};

TEST_F(XSessionTest, TheSheetsSignInIsTheJobWindowsSessionUntilSignOutErasesIt)
{
    const QString folder = getUserDataFolderPath();
    // Signed out to begin with: X's wall, and the page names no viewer.
    EXPECT_TRUE(readAs(true, QStringLiteral("/ada_quenlo?posts=3")).is_null());

    // The X login sheet on X's login flow, as its renewal opens it.
    bool signedIn = false;
    {
        const QString flow = localnet.xWebOrigin() + QStringLiteral("/i/flow/login?authenticity_token=t1&redirect_after_login=")
            + QString::fromLatin1(QUrl::toPercentEncoding(localnet.xWebOrigin() + QStringLiteral("/home")));
        AuthXWebview sheet(flow, {}, hosts);
        QObject::connect(&sheet, &AuthXWebview::signedIn, &sheet, [&signedIn] { signedIn = true; });
        sheet.resize(400, 700);
        sheet.show();
        // Its clean-up script runs five seconds in: the other ways to sign in are gone, the form stays.
        ASSERT_TRUE(waitUntil(
            [&] {
                return sheetText(sheet, QStringLiteral("String(document.querySelector('[data-testid=\"apple_sign_in_button\"]') === null "
                                                       "&& document.getElementById('loginForm') !== null)"))
                    == QStringLiteral("true");
            },
            20000, clock.get(), 500ms));
        EXPECT_EQ(sheetText(sheet, test::xSignInScript(QStringLiteral("ada_quenlo"))), QStringLiteral("sent"));
        ASSERT_TRUE(waitUntil([&] { return signedIn; }));
    }

    // The job windows of X's pages read X as the signed-in account; a window that keeps no data does not.
    EXPECT_EQ(readAs(true, QStringLiteral("/ada_quenlo?posts=3")), "ada_quenlo");
    EXPECT_TRUE(readAs(false, QStringLiteral("/ada_quenlo?posts=3")).is_null()) << "another site's window gets no X cookie";
    // Every holder let go (the windows and the service that keeps the profile between jobs): the
    // profile ends, writes its cookies, and the next one reads them back.
    windows = std::make_shared<QtWebViewWindowService>(AddressPolicy(QStringList{localnet.xWebHostPort()}));
    letWindowsGo();
    EXPECT_TRUE(waitUntil([&] { return onDisk("auth_token"); }, 10000)) << "the session is kept on disk";
    // What a session file carries to another computer: the session's cookie, and only X's.
    const QByteArrayList carried = sessionCookies::read(folder, QUrl(localnet.xWebOrigin()));
    ASSERT_EQ(carried.size(), 1) << carried.join('|').toStdString();
    EXPECT_TRUE(carried.first().startsWith("auth_token=")) << carried.first().toStdString();
    {
        // Restored on "another computer" (browser data of its own): its pages read X as the same
        // account; a cookie of another site that came along is left out.
        const QString elsewhere = supportDir() + QStringLiteral("/another_computer");
        const int taken = test::awaitAdvancing(*clock, BrowserProfiles::instance().addSessionCookies(
                                                           elsewhere, QUrl(localnet.xWebOrigin()),
                                                           carried + QByteArrayList{"tracker=1; domain=.example.org; path=/"}));
        EXPECT_EQ(taken, 1);
        QWebEnginePage page(BrowserProfiles::instance().kept(elsewhere).get());
        const size_t before = visits("/ada_quenlo").size();
        page.load(QUrl(localnet.xWebOrigin() + QStringLiteral("/ada_quenlo?posts=2")));
        ASSERT_TRUE(waitUntil([&] { return visits("/ada_quenlo").size() > before; }));
        EXPECT_EQ(visits("/ada_quenlo").back()["account"], "ada_quenlo");
    }
    test::awaitAdvancing(*clock, BrowserProfiles::instance().erase(supportDir() + QStringLiteral("/another_computer"), 5s));
    std::shared_ptr<WebViewWindow> open;
    EXPECT_EQ(readAs(true, QStringLiteral("/ada_quenlo?posts=4"), &open), "ada_quenlo");

    // Sign-out, with a job window still open: the files stay while the window holds the profile
    // (the engine holds back that window's navigations while it clears the cache, so it is not
    // asked to load anything), and go once it closes.
    bool erased = false;
    bool finished = false;
    spawn([](QString f, bool& result, bool& done) -> QCoro::Task<> {
        result = co_await webEngine::eraseBrowserData(f);
        done = true;
    }(folder, erased, finished));
    waitUntil([] { return false; }, 300, clock.get(), 100ms);
    EXPECT_FALSE(finished) << "the open window still holds the profile";
    // Meanwhile nothing (a late job window, a sign-in sheet) takes the profile back into use: the
    // erase goes on, and no mark is left for the next account's session.
    EXPECT_THROW((void)BrowserProfiles::instance().kept(folder), BrowserDataErasing);
    open->close();
    open.reset();
    ASSERT_TRUE(waitUntil([&] { return finished; }, 15000, clock.get(), 100ms));
    EXPECT_TRUE(erased);
    EXPECT_FALSE(QDir(folder).exists());
    EXPECT_FALSE(onDisk("auth_token")) << "nothing of the X session is left on disk";
    EXPECT_TRUE(readAs(true, QStringLiteral("/ada_quenlo?posts=6")).is_null()) << "a new profile of the folder starts signed out";
}

TEST_F(XSessionTest, AClosedWindowsPageIsEmptiedAndServesOnlyTheNextWindowOfItsProfile)
{
    windows->setPageReuse(true);
    // A window whose page keeps asking X for something.
    std::shared_ptr<WebViewWindow> first;
    readAs(true, QStringLiteral("/ada_quenlo?posts=1"), &first);
    // Signed out, X sends the page on to its login flow: the script goes into the page that stays.
    ASSERT_TRUE(waitUntil([&] {
        return await(first->evaluate(QStringLiteral("String(document.readyState === 'complete' && location.pathname.startsWith('/i/flow/login'))")))
            == QStringLiteral("true");
    }));
    EXPECT_EQ(await(first->evaluate(QStringLiteral("window.leftBehind = 1; setInterval(function () { fetch('/still_running'); }, 50); 'started'"))), QStringLiteral("started"));
    ASSERT_TRUE(waitUntil([&] { return visits("/still_running").size() >= 3; }));
    EXPECT_EQ(windows->pagesMade(), 1);
    first->close();
    first.reset();
    ASSERT_TRUE(waitUntil([&] { return windows->keptPages() == 1; })) << "the closed window's page is not kept";
    // Emptied: the document it showed no longer runs.
    waitUntil([] { return false; }, 300);
    const size_t stopped = visits("/still_running").size();
    waitUntil([] { return false; }, 600);
    EXPECT_EQ(visits("/still_running").size(), stopped) << "the closed window's document still runs";

    // The next window of the profile shows its own document in that page, with no history of the last one.
    std::shared_ptr<WebViewWindow> second;
    readAs(true, QStringLiteral("/ada_quenlo?posts=2"), &second);
    EXPECT_EQ(windows->pagesMade(), 1);
    EXPECT_EQ(await(second->evaluate(QStringLiteral("typeof window.leftBehind"))), QStringLiteral("undefined"));
    EXPECT_LE(await(second->evaluate(QStringLiteral("history.length"))).value_or(QString()).toInt(), 2)
        << "the page's history holds more than the empty document and this one";
    EXPECT_EQ(visits("/still_running").size(), stopped);

    // Another profile's window (one that keeps nothing) and a window open beside it get pages of their own.
    std::shared_ptr<WebViewWindow> other;
    std::shared_ptr<WebViewWindow> beside;
    readAs(false, QStringLiteral("/ada_quenlo?posts=3"), &other);
    readAs(true, QStringLiteral("/ada_quenlo?posts=4"), &beside);
    EXPECT_EQ(windows->pagesMade(), 3);
    for (auto* window : {&second, &other, &beside}) {
        (*window)->close();
        window->reset();
    }
    // The profile that keeps nothing keeps no page either (a page holds the session storage of
    // every origin it showed): each of its windows gets a new one.
    ASSERT_TRUE(waitUntil([&] { return windows->keptPages() == 2; }));
    readAs(false, QStringLiteral("/ada_quenlo?posts=5"));
    EXPECT_EQ(windows->pagesMade(), 4);
    waitUntil([] { return false; }, 500);
    EXPECT_EQ(windows->keptPages(), 2);

    // Kept pages that no window takes within a minute go (each holds a renderer process).
    clock->advance(59s);
    processEvents();
    EXPECT_EQ(windows->keptPages(), 2);
    clock->advance(2s);
    EXPECT_TRUE(waitUntil([&] { return windows->keptPages() == 0; }));
    readAs(true, QStringLiteral("/ada_quenlo?posts=6"));
    EXPECT_EQ(windows->pagesMade(), 5);
    letWindowsGo();

    // A page whose renderer a big document left holding much memory is not kept.
    std::shared_ptr<WebViewWindow> heavy;
    readAs(true, QStringLiteral("/ada_quenlo?posts=9"), &heavy);
    EXPECT_EQ(await(heavy->evaluate(QStringLiteral("window.big = new Uint8Array(200 * 1024 * 1024).fill(7); String(window.big.length)"))),
              QStringLiteral("209715200"));
    EXPECT_EQ(windows->pagesMade(), 5) << "the kept page served this window";
    heavy->close();
    heavy.reset();
    letWindowsGo();
    EXPECT_EQ(windows->keptPages(), 0) << "a renderer holding 200 MiB is kept";
    readAs(true, QStringLiteral("/ada_quenlo?posts=10"));
    EXPECT_EQ(windows->pagesMade(), 6);
    letWindowsGo();

    // Off: every window a page of its own.
    windows->setPageReuse(false);
    readAs(true, QStringLiteral("/ada_quenlo?posts=7"));
    letWindowsGo();
    readAs(true, QStringLiteral("/ada_quenlo?posts=8"));
    EXPECT_EQ(windows->pagesMade(), 8);
}

TEST_F(XSessionTest, AWindowLetsGoOfItsPageAtOnceAndStaysOpenUntilItIsClosed)
{
    windows->setPageReuse(true);
    std::shared_ptr<WebViewWindow> first;
    readAs(true, QStringLiteral("/ada_quenlo?posts=1"), &first);
    ASSERT_EQ(windows->pagesMade(), 1);
    first->letGoOfPage();
    EXPECT_FALSE(first->isClosed()) << "the window closes only when it is closed";
    ASSERT_TRUE(waitUntil([&] { return windows->keptPages() == 1; })) << "the page was not let go of before the window closed";
    EXPECT_THROW(await(first->evaluate(QStringLiteral("1"))), ScriptError) << "a window without its page still evaluates";
    // The page serves the next window while the first is still open.
    readAs(true, QStringLiteral("/ada_quenlo?posts=2"));
    EXPECT_EQ(windows->pagesMade(), 1);
    first->close();
    EXPECT_TRUE(first->isClosed());
    letWindowsGo();
}

// Whether this process has a file under `folder` open.
bool filesOpenUnder(const QString& folder)
{
    const QString root = QFileInfo(folder).canonicalFilePath() + QLatin1Char('/');
    QDirIterator fds(QStringLiteral("/proc/self/fd"), QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    while (fds.hasNext())
        if (QFile::symLinkTarget(fds.next()).startsWith(root))
            return true;
    return false;
}

TEST_F(XSessionTest, AProfileStartedAfreshKeepsTheSessionHandedOverAndOpensOnlyOnceTheLastOnesFilesAreClosed)
{
    // Signed in as the headless node is: the session's cookie handed to the profile, which pins it.
    const QString folder = getUserDataFolderPath();
    const QNetworkCookie session = test::signInToX(localnet);
    QNetworkCookie cookie = session;
    cookie.setDomain(QUrl(localnet.xWebOrigin()).host());
    ASSERT_EQ(test::awaitAdvancing(*clock, BrowserProfiles::instance().addSessionCookies(folder, QUrl(localnet.xWebOrigin()),
                                                                                         {cookie.toRawForm(QNetworkCookie::Full)})),
              1);
    std::shared_ptr<WebViewWindow> open;
    EXPECT_EQ(readAs(true, QStringLiteral("/ada_quenlo?posts=3"), &open), "ada_quenlo");
    std::weak_ptr<QWebEngineProfile> first = BrowserProfiles::instance().kept(folder);

    // A window still open holds the profile: nothing changes.
    EXPECT_FALSE(test::awaitAdvancing(*clock, windows->renewProfiles()));
    EXPECT_FALSE(first.expired());
    open->close();
    open.reset();
    letWindowsGo();

    for (int round = 1; round <= 2; ++round) {
        // The pin (the first time) and the service let go: the profile ends at once, and the
        // renewal is over once the engine has closed every file of the folder.
        EXPECT_TRUE(test::awaitAdvancing(*clock, windows->renewProfiles())) << round;
        EXPECT_TRUE(first.expired()) << round;
        EXPECT_FALSE(filesOpenUnder(folder)) << "the next profile would meet the last one's files open, round " << round;
        // The next job window reads X as the same account, from the cookies on disk.
        EXPECT_EQ(readAs(true, QStringLiteral("/ada_quenlo?posts=%1").arg(3 + round)), "ada_quenlo") << round;
        letWindowsGo();
        first = BrowserProfiles::instance().kept(folder);
        EXPECT_TRUE(filesOpenUnder(folder)) << "the new profile has its files open, round " << round;
    }
}

TEST_F(XSessionTest, AnEraseThatCannotFinishIsFinishedBeforeTheFolderIsUsedAgain)
{
    const QString folder = getUserDataFolderPath();
    QDir().mkpath(folder + QStringLiteral("/Local Storage"));
    QFile kept(folder + QStringLiteral("/Local Storage/leveldb.log"));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.write("left by a signed-in session");
    kept.close();
    // A holder that never lets go within the limit: the folder stays, marked.
    std::shared_ptr<QWebEngineProfile> holder = BrowserProfiles::instance().kept(folder);
    const bool done = test::awaitAdvancing(*clock, BrowserProfiles::instance().erase(folder, 2s));
    EXPECT_FALSE(done);
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral(".erase")));
    // When it lets go at last, the files go with the profile (once the engine has closed them).
    holder.reset();
    EXPECT_TRUE(waitUntil([&] { return !QDir(folder).exists(); }, 5000));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral(".erase")));

    // A mark left by an earlier run: the next profile of the folder starts from nothing.
    QDir().mkpath(folder);
    QFile stale(folder + QStringLiteral("/stale"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    QFile mark(folder + QStringLiteral(".erase"));
    ASSERT_TRUE(mark.open(QIODevice::WriteOnly));
    mark.close();
    holder = BrowserProfiles::instance().kept(folder);
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/stale")));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral(".erase")));
    holder.reset();
}

} // namespace
} // namespace qn
