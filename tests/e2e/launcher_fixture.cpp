#include "launcher_fixture.h"

#include "x_session.h"

#include <QDir>
#include <QFile>
#include <QTcpSocket>

namespace qn::test {

namespace {

// A connection accepted within 300 ms means that something listens on the port; a refusal or a
// timeout counts as free.
bool portTaken(quint16 port)
{
    QTcpSocket probe;
    probe.connectToHost(QStringLiteral("127.0.0.1"), port);
    return probe.waitForConnected(300);
}

} // namespace

void LauncherFixture::SetUp()
{
    ASSERT_TRUE(home.isValid());
    // This has to come before localnet starts, because afterwards its own listeners would make the
    // ports look taken. A failed check leaves `localnet` null, which TearDown's reset accepts.
    for (const quint16 port : {18080, 18081, 18082, 18083, 18084})
        ASSERT_FALSE(portTaken(port)) << "port " << port << " of the local profile is taken";
    localnet = std::make_unique<LocalnetProcess>(
        QStringList{QStringLiteral("--port"), QStringLiteral("18080"), QStringLiteral("--ws-port"), QStringLiteral("18081"),
                    QStringLiteral("--x-port"), QStringLiteral("18082"), QStringLiteral("--x-web-port"), QStringLiteral("18083"),
                    QStringLiteral("--ic-port"), QStringLiteral("18084"), QStringLiteral("--auto-register")});
    ASSERT_TRUE(localnet->isRunning());
    // Every test starts signed out: the private keyring of the test run forgets this application's entries.
    if (qEnvironmentVariable("QUENLO_TEST_KEYRING") == QStringLiteral("1")) {
        // The outcome is not checked, so a machine without the tool or a keyring with nothing to
        // clear does not fail the setup.
        QProcess clear;
        clear.start(QStringLiteral("secret-tool"), {QStringLiteral("clear"), QStringLiteral("server"), QStringLiteral("QuenloNetwork")});
        clear.waitForFinished(10000);
    }
    const QString runtime = home.path() + QStringLiteral("/run");
    QDir().mkpath(runtime);
    // Mode 0700, which the XDG base directory specification demands of a runtime folder. The
    // automation socket is created inside it, so the folder must exist before a launch.
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void LauncherFixture::TearDown()
{
    // Stopping first drains the remaining output into `console`, so the failure report below has
    // the last lines too, and the application ends while its backend is still up.
    stopApp();
    if (HasFailure())
        std::fprintf(stderr, "--- the application's last output ---\n%s\n", QString::fromUtf8(console).right(6000).toLocal8Bit().constData());
    localnet.reset();
}

QProcessEnvironment LauncherFixture::launcherEnvironment(const QProcessEnvironment& extra) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.path() + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path() + QStringLiteral("/run"));
    // startApp connects to this same path, so the two must change together.
    env.insert(QStringLiteral("QUENLO_AUTOMATION_SOCKET"), home.path() + QStringLiteral("/run/automation.sock"));
    // The tests read the app's own English texts, whatever the language of the machine they run on.
    env.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // DISPLAY is dropped first, so windows never open on the desktop of whoever runs the tests by
    // accident. With QUENLO_TEST_DISPLAY set to ":99" the launcher gets DISPLAY=:99 and the xcb
    // platform; without it, it draws offscreen.
    const QString display = env.value(QStringLiteral("QUENLO_TEST_DISPLAY"));
    env.remove(QStringLiteral("DISPLAY"));
    if (!display.isEmpty()) {
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    } else {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    // Applied last, so a test's own value wins over the ones set above.
    for (const QString& key : extra.keys())
        env.insert(key, extra.value(key));
    return env;
}

// Returns void because the ASSERT macros need it; a failed one ends this function, not the test
// that called it.
void LauncherFixture::startApp(const QStringList& arguments, const QProcessEnvironment& extraEnv)
{
    console.clear();
    app.setProcessEnvironment(launcherEnvironment(extraEnv));
    app.setProcessChannelMode(QProcess::MergedChannels);
    // `app` is reused when a test starts the launcher again, and without this each start would add
    // another output handler.
    QObject::disconnect(&app, &QProcess::readyRead, nullptr, nullptr);
    QObject::connect(&app, &QProcess::readyRead, &app, [this] { console += app.readAll(); });
    app.start(QStringLiteral(QUENLO_LAUNCHER), arguments);
    ASSERT_TRUE(app.waitForStarted(10000));
    ASSERT_TRUE(ui.connectTo(home.path() + QStringLiteral("/run/automation.sock"))) << "no automation channel";
    ui.call({{"cmd", "resize"}, {"w", 1440}, {"h", 900}});
}

// May be called twice: once the process has ended, a further call, such as the one in TearDown,
// just returns the stored exit code.
int LauncherFixture::stopApp()
{
    if (app.state() == QProcess::NotRunning)
        return app.exitCode();
    app.terminate();
    if (!app.waitForFinished(10000))
        app.kill();
    // Reaps the process after a kill; when it has already finished this returns at once.
    app.waitForFinished(5000);
    console += app.readAll();
    return app.exitCode();
}

std::pair<int, QString> LauncherFixture::runLauncher(const QStringList& arguments, const QProcessEnvironment& extraEnv, int timeoutMs)
{
    QProcess process;
    QProcessEnvironment env = launcherEnvironment(extraEnv);
    // Removed after `extraEnv` is merged, so not even a caller can set it. A run beside `app` must
    // not claim the socket that `ui` is connected to.
    env.remove(QStringLiteral("QUENLO_AUTOMATION_SOCKET"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(QUENLO_LAUNCHER), arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
    }
    // A crash, or the kill after a timeout, gives -1, so it cannot be mistaken for an exit code of
    // the launcher.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, QString::fromUtf8(process.readAll())};
}

QList<LauncherFixture::Json> LauncherFixture::received(const std::string& text)
{
    QList<Json> frames;
    for (const auto& frame : localnet->control("GET", QStringLiteral("/_control/ws/received"))) {
        // Parsing without exceptions turns a malformed frame into a discarded value, which is no
        // object and is skipped. An empty `text` matches {"principal_id":"a"}, and also an object
        // with no "text" key, since the default is the empty string.
        const Json j = Json::parse(frame.get<std::string>(), nullptr, false);
        if (j.is_object() && (j.value("text", std::string()) == text || (text.empty() && j.contains("principal_id"))))
            frames << j;
    }
    return frames;
}

bool LauncherFixture::sheetShows(const QString& id)
{
    // The script answers with text, and a reply other than "true" counts as not shown. The id goes
    // into the script unescaped, so it must contain no quote.
    return ui.js(QStringLiteral("xLoginWebView"), QStringLiteral("String(document.getElementById('%1') !== null)").arg(id)) == QStringLiteral("true");
}

void LauncherFixture::linkX(XSignIn how)
{
    ASSERT_TRUE(ui.click(QStringLiteral("connectXButton")));
    // The authorization page: its approve button when the browser is signed in to X, otherwise
    // the sign-in form first.
    ASSERT_TRUE(AutomationClient::eventually([&] { return sheetShows(QStringLiteral("allow")) || sheetShows(QStringLiteral("loginForm")); }));
    // With a session already in the sheet's browser the approve button is there at once, and `how`
    // has no effect.
    if (!sheetShows(QStringLiteral("allow"))) {
        if (how == XSignIn::loginFlow) {
            // X's own login flow, whose extra ways to sign in the sheet's script takes away.
            ui.js(QStringLiteral("xLoginWebView"), QStringLiteral("document.getElementById('loginFlow').click(); 'clicked'"));
            // The login form alone proves nothing, as the page being left may show one too. The
            // flow's page is recognised by the missing loginFlow element, and the script has done
            // its work once the Google container is gone.
            ASSERT_TRUE(AutomationClient::eventually([&] {
                return sheetShows(QStringLiteral("loginForm")) && !sheetShows(QStringLiteral("loginFlow"))
                    && ui.js(QStringLiteral("xLoginWebView"), QStringLiteral("String(document.querySelector('[data-testid=\"google_sign_in_container\"]') === null)"))
                    == QStringLiteral("true");
            }));
        }
        ASSERT_EQ(ui.js(QStringLiteral("xLoginWebView"), xSignInScript()), QStringLiteral("sent"));
    }
    ASSERT_TRUE(AutomationClient::eventually([&] { return sheetShows(QStringLiteral("allow")); }));
    // Returns right after the click; the caller waits for the screen that follows.
    ui.js(QStringLiteral("xLoginWebView"), QStringLiteral("document.getElementById('allow').click(); 'clicked'"));
}

// The handler keeps references to `node` and `out`, so `out` must outlive the process object.
// Names in `without` are removed after `extraEnv` is merged and therefore win over it.
void LauncherFixture::startHeadless(QProcess& node, QByteArray& out, const QString& sessionFile, const QProcessEnvironment& extraEnv,
                                    const QStringList& without)
{
    QProcessEnvironment env = launcherEnvironment(extraEnv);
    for (const QString& name : without)
        env.remove(name);
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("QUENLO_AUTOMATION_SOCKET"));
    node.setProcessEnvironment(env);
    QObject::connect(&node, &QProcess::readyReadStandardOutput, &node, [&node, &out] { out += node.readAllStandardOutput(); });
    node.start(QStringLiteral(QUENLO_LAUNCHER), {QStringLiteral("--headless"), QStringLiteral("--session-file"), sessionFile});
    // Both signs are needed: the printed text shows that the node began, the count that localnet
    // registered it. Exactly one registration is expected, so no other node may be on.
    ASSERT_TRUE(AutomationClient::eventually([&] { return out.contains("switching on") && registered() == 1; }, 60000)) << out.toStdString();
}

void LauncherFixture::signInThroughTheScreens()
{
    ASSERT_TRUE(ui.click(QStringLiteral("startButton"), 60000)) << console.toStdString();
    linkX();
    // A user without a referral is asked for a code; one who has one goes straight home.
    ASSERT_TRUE(AutomationClient::eventually(
        [&] { return ui.visible(QStringLiteral("skipButton")) || ui.visible(QStringLiteral("totalBalanceValue")); }));
    if (ui.visible(QStringLiteral("skipButton"))) {
        ASSERT_TRUE(ui.click(QStringLiteral("skipButton")));
    }
    // Both routes end here, so on return the home screen is showing.
    ASSERT_TRUE(AutomationClient::eventually([&] { return ui.visible(QStringLiteral("totalBalanceValue")); }));
}

} // namespace qn::test
