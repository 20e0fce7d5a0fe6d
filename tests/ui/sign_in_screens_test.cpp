// The sign-in screens driven by clicks and typing, against localnet and with the real web engine:
// Start, X linking in the login sheet, the referral decision, home; sign-out from a pushed page;
// and a delegation link handed over by a second launch.
#include "await.h"
#include "await_advancing.h"
#include "raw_http.h"
#include "screen_fixture.h"
#include "x_session.h"
#include "single_instance.h"
#include "tab_walk.h"

#include "app/app.h"
#include "core/injection/service_registry.h"
#include "core/diagnostics/file_logger.h"
#include "core/navigation/navigator.h"
#include "core/overlay/loading_overlay.h"
#include "core/platform/deep_links.h"
#include "core/platform/platform.h"
#include "core/storage/storage_keys.h"
#include "feature/app/presentation/app_controller.h"
#include "feature/app/presentation/app_page.h"
#include "feature/auth/presentation/pages/auth_internet_identity_page.h"
#include "feature/auth/presentation/pages/auth_x_page.h"
#include "feature/auth/presentation/pages/referral_register_page.h"
#include "feature/auth/presentation/views/auth_x_webview.h"
#include "feature/shell/home_page.h"
#include "feature/widgets/default_snack_bar.h"

#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineView>

namespace qn {
namespace {

using Json = nlohmann::ordered_json;
using test::waitUntil;

// Helpers for the tests below. Each looks its object up on every call and keeps no pointer,
// because the root's content, the top page and the current notice all change while a test runs.
// The root page stays at the bottom of the navigator and swaps its content between the sign-in
// page and home; other pages are pushed above it, so a depth of 1 means the root alone.
class SignInScreensTest : public test::ScreenFixture {
protected:
    // Null while the app's home is not an AppPage, so a wait that may run that early tests root()
    // before it asks for content().
    [[nodiscard]] AppPage* root() const { return qobject_cast<AppPage*>(app->home()); }
    [[nodiscard]] AppController& controller() const { return ServiceRegistry::instance().get<AppController>(); }
    // Null when no notice is up; the tests check for that before they read the message.
    [[nodiscard]] static SnackBarToast* toast() { return DefaultSnackBar::instance().current(); }

    // Start → the X linking screen.
    void start()
    {
        // All three conditions are needed before the click: the root page exists, it holds the
        // sign-in page, and the loading overlay is gone.
        ASSERT_TRUE(waitUntil([&] { return root() && qobject_cast<AuthInternetIdentityPage*>(root()->content()) && !LoadingOverlay::isShown(); }));
        click(QStringLiteral("startButton"));
        ASSERT_TRUE(waitUntil([&] { return qobject_cast<AuthXPage*>(navigator()->top()) != nullptr; }));
        // The root counts as one, so the root plus the X linking screen make 2.
        EXPECT_EQ(navigator()->depth(), 2);
    }

    // Types into the referral field with key events, as a person would, and sends nothing: the
    // caller presses Return or clicks the verify button afterwards.
    void typeCode(const QString& code)
    {
        auto* field = find<QLineEdit>(QStringLiteral("referralCodeField"));
        ASSERT_NE(field, nullptr);
        // The field may still hold an earlier code. Without the clear, the second code of a test
        // would be typed onto the first, giving "NOT-A-CODEQNL-7F3K".
        field->clear();
        field->setFocus();
        QTest::keyClicks(field, code);
    }
};

// One long run in which every step starts from the state the previous one left: the principal from
// start(), the linked X account, the refused code still in the field. The notices are reset
// between steps so that each check sees its own notice and not an older one.
TEST_F(SignInScreensTest, StartLinkXRefusedThenAcceptedCodeReachesHomeAndSignOutReturns)
{
    openApp();
    start();
    // The principal exists only once start() has signed in. The user is registered under it before
    // X is linked, with referralRegistered false, so that linking leads to the referral screen and
    // not straight home.
    const QString principal = storedPrincipal();
    ASSERT_FALSE(principal.isEmpty());
    registerUser(principal, {{"referralRegistered", false}});

    click(QStringLiteral("connectXButton"));
    ASSERT_TRUE(waitUntil([&] { return find<QWebEngineView>(QStringLiteral("xLoginWebView")) != nullptr; }));
    auto* web = find<QWebEngineView>(QStringLiteral("xLoginWebView"));
    // The login is a sheet over the X linking page and not a page of its own, so the navigator's
    // top is still the AuthXPage.
    auto* sheet = qobject_cast<AuthXPage*>(navigator()->top())->loginSheet();
    ASSERT_NE(sheet, nullptr);
    // The cast drops the fraction: a navigator 901 high gives 720.8 and so a panel of 720.
    EXPECT_EQ(sheet->panelGeometry().height(), static_cast<int>(navigator()->height() * 0.8));
    // X's authorization page (localnet's) loads in the real engine with the fixed user agent.
    ASSERT_TRUE(waitUntil([&] { return web->url().toString().startsWith(localnet->xOrigin() + QStringLiteral("/oauth/authorize?oauth_token")); }));
    bool loaded = false;
    QObject::connect(web, &QWebEngineView::loadFinished, web, [&loaded](bool ok) { loaded = ok; });
    // The load may have finished before the signal was connected above, in which case loaded stays
    // false. The page title is the second sign that it is there.
    ASSERT_TRUE(waitUntil([&] { return loaded || web->page()->title().contains(QStringLiteral("Authorize"), Qt::CaseInsensitive); }));
    // Tells whether the page holds an element with this id. The script answers later through the
    // callback, which runs while waitUntil processes events. Each call asks once, so a false
    // result takes the whole limit of 500; to wait for an element that is still to come, the call
    // is wrapped in an outer waitUntil that asks again.
    const auto shows = [&](const char* id) {
        bool present = false;
        web->page()->runJavaScript(QStringLiteral("document.getElementById('%1') !== null").arg(QLatin1String(id)),
                                   [&present](const QVariant& v) { present = v.toBool(); });
        return waitUntil([&] { return present; }, 500);
    };
    // Not signed in to X: the page asks for the account's password first.
    ASSERT_TRUE(waitUntil([&] { return shows("loginForm"); }));
    EXPECT_FALSE(shows("allow"));
    web->page()->runJavaScript(test::xSignInScript());
    // The person presses "Authorize app"; X redirects to the callback address, which the sheet takes.
    ASSERT_TRUE(waitUntil([&] { return shows("allow"); }));
    // The button is an element of the web page and not a widget, so click() cannot find it by
    // object name.
    web->page()->runJavaScript(QStringLiteral("document.getElementById('allow').click();"));
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<ReferralRegisterPage*>(navigator()->top()) != nullptr; }, 20000));
    EXPECT_TRUE(navigator()->sheets().isEmpty()) << "the callback closes the sheet";
    // At this point the linked account is read from the controller's state; the stored session is
    // checked only after a code has been accepted.
    EXPECT_EQ(controller().state().tempTwitter->screenName, QStringLiteral("ada_quenlo"));

    // An empty field: a notice, nothing sent.
    click(QStringLiteral("verifyButton"));
    // No wait here: the empty field is refused within the click itself, without a round trip to
    // the backend.
    ASSERT_NE(toast(), nullptr);
    EXPECT_EQ(toast()->message(), QStringLiteral("Please enter a referral code"));
    EXPECT_FALSE(toast()->isError());
    // Needed for the next step, whose wait for a notice would otherwise be met at once by this
    // one.
    DefaultSnackBar::instance().reset();

    // A refused code: the backend's message once, in the error style; the same refusal again shows nothing.
    typeCode(QStringLiteral("NOT-A-CODE"));
    // Sent with Return here and with the button elsewhere, so both ways are covered.
    QTest::keyClick(find<QLineEdit>(QStringLiteral("referralCodeField")), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return toast() != nullptr; }));
    EXPECT_EQ(toast()->message(), QStringLiteral("Invalid referral code"));
    EXPECT_TRUE(toast()->isError());
    // The field still holds the refused code, so this repeats the same request. The first refusal
    // is deliberately left showing: a second notice would have to queue behind it, which is why
    // waiting() is checked and not toast().
    click(QStringLiteral("verifyButton"));
    ASSERT_TRUE(waitUntil([&] { return !LoadingOverlay::isShown(); }));
    processEvents();
    EXPECT_EQ(DefaultSnackBar::instance().waiting(), 0) << "an equal state shows nothing";
    int referralPages = 0;
    // A page counts when it is visible or still held by the navigator. One that is neither, though
    // still a child of the app, adds 0.
    for (QWidget* w : app->findChildren<ReferralRegisterPage*>())
        referralPages += w->isVisible() || navigator()->contains(w) ? 1 : 0;
    EXPECT_EQ(referralPages, 1) << "a repeated request does not stack a second referral screen";
    DefaultSnackBar::instance().reset();

    // An accepted code: the success message, back to the root, which now shows home.
    typeCode(QStringLiteral("QNL-7F3K"));
    click(QStringLiteral("verifyButton"));
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<HomePage*>(root()->content()) != nullptr; }));
    // Both the X linking page and the referral page above the root are gone.
    EXPECT_EQ(navigator()->depth(), 1);
    ASSERT_NE(toast(), nullptr);
    EXPECT_FALSE(toast()->isError());
    EXPECT_TRUE(store->get(StorageKeys::twitterSession).has_value());

    // Sign-out from the profile page, pushed above the narrow home: back to the root, which shows
    // the sign-in screen.
    window->resize(600, 900);
    processEvents();
    // The avatar can exist and yet be hidden, so the wait asks for visibility too; the first find
    // guards the second against null.
    ASSERT_TRUE(waitUntil([&] { return find<QWidget>(QStringLiteral("profileAvatar")) && find<QWidget>(QStringLiteral("profileAvatar"))->isVisible(); }));
    QTest::mouseClick(find<QWidget>(QStringLiteral("profileAvatar")), Qt::LeftButton);
    // Checked without a wait, as the click pushes the profile page directly.
    ASSERT_EQ(navigator()->depth(), 2);
    ASSERT_TRUE(waitUntil([&] { return find<QWidget>(QStringLiteral("profileLogout")) != nullptr; }));
    click(QStringLiteral("profileLogout"));
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<AuthInternetIdentityPage*>(root()->content()) != nullptr; }));
    EXPECT_EQ(navigator()->depth(), 1);
    EXPECT_FALSE(store->get(StorageKeys::twitterSession).has_value());
}

// The sign-in screens by keyboard alone: Tab reaches each control, each says what it is and shows
// the focus, and Enter on Start goes on to the X linking screen; the referral screen takes its
// code from the keyboard too.
TEST_F(SignInScreensTest, TheSignInScreensWorkByKeyboardAndTheirControlsAreNamedAndShowTheirFocus)
{
    openApp();
    // start() is not used here because it clicks with the mouse, and this test has to get on by
    // the keyboard.
    ASSERT_TRUE(waitUntil([&] { return root() && qobject_cast<AuthInternetIdentityPage*>(root()->content()) && !LoadingOverlay::isShown(); }));
    // The trace puts the screen's name into any failure inside the walk. The list of controls is
    // empty in each call below; the tests look for their widgets in the returned walk's visited
    // list instead.
    const auto check = [&](const char* screen, std::vector<const char*> controls) {
        SCOPED_TRACE(screen);
        return test::expectKeyboardReady(window.get(), controls);
    };
    const test::TabWalk start = check("start", {});
    QWidget* startButton = find<QWidget>(QStringLiteral("startButton"));
    ASSERT_TRUE(start.visited.contains(startButton));
    // The walk may have left the focus elsewhere, so it is put back on Start, with the reason Qt
    // gives for a Tab press.
    startButton->setFocus(Qt::TabFocusReason);
    QTest::keyClick(startButton, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<AuthXPage*>(navigator()->top()) != nullptr && !LoadingOverlay::isShown(); }));
    const test::TabWalk linkX = check("link X", {});
    EXPECT_TRUE(linkX.visited.contains(find<QWidget>(QStringLiteral("connectXButton"))));

    // Pushed directly, which spares this test the whole X login.
    navigator()->push(new ReferralRegisterPage);
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<ReferralRegisterPage*>(navigator()->top()) != nullptr; }));
    processEvents();
    const test::TabWalk referral = check("referral code", {});
    auto* field = find<QLineEdit>(QStringLiteral("referralCodeField"));
    // Fatal, unlike the check on the button below, because the field is used right after.
    ASSERT_TRUE(referral.visited.contains(field));
    EXPECT_TRUE(referral.visited.contains(find<QWidget>(QStringLiteral("verifyButton"))));
    // Typed and sent from the keyboard: an empty code is refused with a notice.
    field->setFocus(Qt::TabFocusReason);
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_NE(toast(), nullptr);
    EXPECT_EQ(toast()->message(), QStringLiteral("Please enter a referral code"));
}

TEST_F(SignInScreensTest, TheLoginSheetRecognisesCallbackCancelAndXPages)
{
    const XLoginHosts h{QStringLiteral("https://x.example"), QStringLiteral("https://api.x.example"), QStringLiteral("quenlonetwork")};
    using N = AuthXWebview::Navigation;
    // The cancel address begins exactly like the login page's and differs only in its added
    // "cancel=Cancel", so cancel has to win over loginPage. The last case differs from a login
    // page in its scheme alone, http for https, and that is enough to make it other.
    const std::pair<const char*, N> cases[] = {
        {"quenlonetwork://nodeapp?oauth_token=a&oauth_verifier=b", N::callback},
        {"https://x.example/i/flow/login?authenticity_token=t&cancel=Cancel", N::cancel},
        {"https://x.example/i/flow/login?authenticity_token=t", N::loginPage},
        {"https://api.x.example/oauth/authorize?oauth_token=abc", N::authorizePage},
        {"https://x.example/home", N::other},
        {"https://evil.example/?quenlonetwork://nodeapp", N::other}, // tests are on the start of the address
        {"http://x.example/i/flow/login?authenticity_token=t", N::other},
    };
    for (const auto& [address, expected] : cases)
        EXPECT_EQ(AuthXWebview::classify(QString::fromLatin1(address), h), expected) << address;
}

TEST_F(SignInScreensTest, TheLoginSheetLogsErrorStatusesButNotLoadedPages)
{
    // Reads the log afresh on each call, so two calls can be compared to see what was added
    // between them.
    const auto errors = [] {
        QStringList messages;
        for (const auto& entry : test::await(FileLogger::readLogs()))
            messages << QString::fromStdString(entry["message"].get<std::string>());
        return messages;
    };
    // The log may already hold entries, so the checks compare against this count and not against
    // zero.
    const qsizetype before = errors().size();
    bool loaded = false;
    AuthXWebview fine(localnet->xWebOrigin() + QStringLiteral("/plain"), {});
    // Sets the flag whether or not the load succeeded; the log is what tells the two apart.
    // Connected before waitUntil runs the event loop, so the signal is not missed.
    QObject::connect(fine.view(), &QWebEngineView::loadFinished, &fine, [&loaded] { loaded = true; });
    fine.resize(400, 600);
    fine.show();
    ASSERT_TRUE(waitUntil([&] { return loaded; }));
    processEvents();
    EXPECT_EQ(errors().size(), before) << "a page that loaded is no error";

    AuthXWebview missing(localnet->xOrigin() + QStringLiteral("/no-such-page"), {});
    missing.resize(400, 600);
    missing.show();
    // Once the count exceeds the earlier one the list cannot be empty, and its last entry is a new
    // one.
    ASSERT_TRUE(waitUntil([&] { return errors().size() > before; }));
    EXPECT_TRUE(errors().last().startsWith(QStringLiteral("ON HTTP ERROR: "))) << errors().last().toStdString();
}

TEST_F(SignInScreensTest, ADelegationLinkFromASecondLaunchSignsIn)
{
    // A runtime folder of its own keeps the test away from any copy of the app already running for
    // this user. Declared before the instance, it is also removed after it.
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    SingleInstance instance(runtime.path(), QStringLiteral("quenlonetwork"));
    // The claim makes this process the first instance; it has to hold before the launcher starts,
    // or there is nobody to hand the link to.
    ASSERT_TRUE(instance.claim());
    connectDeepLinks(instance, Platform::deepLinks(), {});

    openApp();
    start();
    // The key that start() left in the store. The delegation is issued for this device key, so it
    // can be read only after start().
    const QString devicePublic = store->get(StorageKeys::pubKey).value_or(QString());
    const test::RawReply issued = test::rawHttp("GET", QUrl(localnet->icOrigin() + QStringLiteral("/authorize.json?pubkey=") + devicePublic));
    ASSERT_EQ(issued.status, 200);
    const Json delegation = Json::parse(issued.body.toStdString());
    // The expected principal comes from the same reply as the link, so the test needs no fixed
    // value.
    const QString delegated = QString::fromStdString(delegation["principal"].get<std::string>());
    const QString link = QString::fromStdString(delegation["link"].get<std::string>());

    // Another launch with the link hands it over and ends.
    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Points the launcher at the same folder, which is how it finds the instance claimed above.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(QUENLO_LAUNCHER), {link});
    // Waits by processing events and not with QProcess::waitForFinished, which would block this
    // thread's event loop while the link is being handed to it. start() leaves the state at
    // Starting, so the wait does not end before the launch.
    ASSERT_TRUE(waitUntil([&] { return second.state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();

    // start() had already stored another principal, so the wait is for the value to change to the
    // delegated one. The controller's state must then agree with the store.
    ASSERT_TRUE(waitUntil([&] { return storedPrincipal() == delegated; }, 20000, clock.get(), std::chrono::milliseconds(200)));
    EXPECT_EQ(controller().state().iid->principal, delegated);
    EXPECT_EQ(navigator()->depth(), 2) << "the X linking screen already shown stays alone";
}

} // namespace
} // namespace qn
