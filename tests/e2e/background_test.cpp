// A node that lives in the background: the tray and closing the window, --background, start at
// login, the remembered On, and the headless mode with its session file.
#include "await.h"
#include "launcher_fixture.h"

#include "feature/node/activity/activity_log.h"

#include <QDir>
#include <QDirIterator>

#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <csignal>

#include <unistd.h>

namespace qn {
namespace {

using test::AutomationClient;

class BackgroundTest : public test::LauncherFixture {
protected:
    void TearDown() override
    {
        LauncherFixture::TearDown();
        if (tray.state() != QProcess::NotRunning) {
            tray.kill();
            tray.waitForFinished(5000);
        }
    }
    // A desktop tray on the session bus (the launcher runs on the same bus).
    void startTray()
    {
        tray.setProcessChannelMode(QProcess::MergedChannels);
        tray.start(QStringLiteral(QUENLO_TRAY_HOST), {});
        ASSERT_TRUE(tray.waitForReadyRead(10000));
        ASSERT_TRUE(tray.readLine().startsWith("tray ready")) << "no tray on the session bus";
    }
    void writeSetting(const QString& key, bool value)
    {
        QSettings settings(settingsPath(), QSettings::IniFormat);
        settings.setValue(key, value);
        settings.sync();
    }
    [[nodiscard]] bool readSetting(const QString& key)
    {
        QSettings settings(settingsPath(), QSettings::IniFormat);
        return settings.value(key).toBool();
    }
    bool windowVisible() { return ui.route().value("windowVisible", true); }
    // True once the process has ended, also when it ended while an earlier call ran the event loop
    // (waitForFinished alone answers false for a process already seen to finish). A crash is not an exit.
    bool exitsWithin(int ms)
    {
        const bool ended = app.state() == QProcess::NotRunning || app.waitForFinished(ms);
        return ended && app.exitStatus() == QProcess::NormalExit;
    }
    // Opens the profile page from the header's avatar, once the dashboard has loaded its data.
    void openProfile()
    {
        ASSERT_TRUE(AutomationClient::eventually([&] { return ui.route().value("depth", 0) == 1 && !ui.route().value("overlay", true); }, 60000))
            << ui.route().dump();
        ASSERT_TRUE(ui.click(QStringLiteral("accountAvatar")));
        // Like the press on On below, a press on the avatar that opened nothing has been seen once on
        // a loaded machine: said here, and pressed once more.
        if (!AutomationClient::eventually([&] { return ui.route().value("depth", 0) == 2; }, 15000)) {
            std::fprintf(stderr, "openProfile: the press on the avatar opened no page (route %s); pressing again\n", ui.route().dump().c_str());
            ASSERT_TRUE(ui.click(QStringLiteral("accountAvatar")));
        }
        ASSERT_TRUE(AutomationClient::eventually([&] { return ui.route().value("depth", 0) == 2; }, 30000)) << ui.route().dump();
    }
    void switchOn()
    {
        // Pressed once the dashboard has loaded its data (a press while it loads has a test of its own).
        ASSERT_TRUE(AutomationClient::eventually([&] { return ui.route().value("depth", 0) == 1 && !ui.route().value("overlay", true); }, 60000))
            << ui.route().dump();
        ASSERT_TRUE(ui.click(QStringLiteral("onButton")));
        // A press that leaves the node off has been seen on loaded machines (the button's action never
        // reached the switch; not understood yet): said here, and pressed once more, so the tests of
        // what follows still run. The press itself is checked strictly elsewhere.
        if (!AutomationClient::eventually([&] { return ui.text(QStringLiteral("statusPill")) != QStringLiteral("Disconnected") || registered() > 0; }, 15000)) {
            std::fprintf(stderr, "switchOn: the press on On left the node off; pressing again\n");
            ASSERT_TRUE(ui.click(QStringLiteral("onButton")));
        }
        ASSERT_TRUE(AutomationClient::eventually([&] { return ui.text(QStringLiteral("statusPill")) == QStringLiteral("Connected") && registered() == 1; }, 60000))
            << "pill " << ui.text(QStringLiteral("statusPill")).toStdString() << ", registrations " << registered() << "\n"
            << console.right(4000).toStdString();
    }

    QProcess tray;
};

TEST_F(BackgroundTest, WithTheTraySettingClosingHidesTheWindowAndTheNodeKeepsRunning)
{
    startTray();
    startApp();
    signInThroughTheScreens();
    switchOn();
    EXPECT_TRUE(ui.route().value("trayShown", false));
    // The setting is offered on the profile page because there is a tray.
    openProfile();
    ASSERT_TRUE(ui.click(QStringLiteral("keepRunningInTraySwitch")));
    ASSERT_TRUE(AutomationClient::eventually([&] { return readSetting(QStringLiteral("window/keepRunningInTray")); }));

    ui.call({{"cmd", "close"}});
    ASSERT_TRUE(AutomationClient::eventually([&] { return !windowVisible(); }));
    app.waitForFinished(2000);
    EXPECT_EQ(app.state(), QProcess::Running) << "the process keeps running";
    EXPECT_EQ(registered(), 1) << "and the node stays connected";

    // "Quit" in the tray menu ends it.
    ui.call({{"cmd", "quit"}});
    ASSERT_TRUE(exitsWithin(10000));
    EXPECT_EQ(app.exitCode(), 0);
    EXPECT_TRUE(AutomationClient::eventually([&] { return openChannels() == 0; }));
}

// The app speaks the language of the system where it has a translation for it: German here.
TEST_F(BackgroundTest, TheAppSpeaksTheLanguageOfTheSystem)
{
    QProcessEnvironment german;
    german.insert(QStringLiteral("LANGUAGE"), QStringLiteral("de"));
    german.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8"));
    startApp({}, german);
    ASSERT_TRUE(AutomationClient::eventually([&] { return ui.visible(QStringLiteral("startButton")); }, 60000));
    EXPECT_EQ(ui.text(QStringLiteral("startButton")), QStringLiteral("Starten"));
}

// Ctrl-C (SIGINT) and SIGTERM at a quiet moment, before anything was logged: the same orderly end
// as closing the window, with exit code 0 and the activity database closed (SQLite removes its
// write-ahead log and shared-memory files when the last connection closes).
TEST_F(BackgroundTest, SigintAndSigtermEndTheAppInOrderFromTheStart)
{
    const QString database = home.path() + QStringLiteral("/data/quenlonetwork/QuenloNetwork/activity.sqlite");
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal == SIGINT ? "SIGINT" : "SIGTERM");
        startApp();
        ASSERT_TRUE(AutomationClient::eventually([&] { return ui.visible(QStringLiteral("startButton")) && !ui.route().value("overlay", true); }, 60000));
        ASSERT_TRUE(AutomationClient::eventually([&] { return QFileInfo::exists(database + QStringLiteral("-wal")); }, 10000))
            << "the activity database is open while the app runs";
        ASSERT_EQ(::kill(static_cast<pid_t>(app.processId()), signal), 0);
        ASSERT_TRUE(exitsWithin(15000)) << "ended by the signal instead of stopping";
        EXPECT_EQ(app.exitCode(), 0);
        EXPECT_FALSE(QFileInfo::exists(database + QStringLiteral("-wal")));
        EXPECT_FALSE(QFileInfo::exists(database + QStringLiteral("-shm")));
        EXPECT_TRUE(QFileInfo::exists(database));
    }
}

TEST_F(BackgroundTest, ClosingEndsTheProcessWithoutTheSettingOrWithoutATray)
{
    // A tray, but the setting off (the default).
    startTray();
    startApp();
    ASSERT_TRUE(AutomationClient::eventually([&] { return ui.visible(QStringLiteral("startButton")); }, 60000));
    ui.call({{"cmd", "close"}});
    EXPECT_TRUE(exitsWithin(15000));
    tray.kill();
    tray.waitForFinished(5000);

    // The setting on, but no tray: never hidden with no way back.
    writeSetting(QStringLiteral("window/keepRunningInTray"), true);
    startApp();
    ASSERT_TRUE(AutomationClient::eventually([&] { return ui.visible(QStringLiteral("startButton")); }, 60000));
    EXPECT_FALSE(ui.route().value("trayShown", true));
    ui.call({{"cmd", "close"}});
    EXPECT_TRUE(exitsWithin(15000));
}

TEST_F(BackgroundTest, BackgroundStartHidesTheWindowOnlyWhenATrayIconAppeared)
{
    startApp({QStringLiteral("--background")});
    ASSERT_TRUE(AutomationClient::eventually([&] { return ui.visible(QStringLiteral("startButton")); }, 60000)) << "without a tray the window shows";
    stopApp();

    startTray();
    startApp({QStringLiteral("--background")});
    ASSERT_TRUE(AutomationClient::eventually([&] { return ui.route().value("depth", 0) == 1 && ui.route().value("trayShown", false); }, 60000));
    AutomationClient::eventually([] { return false; }, 1500);
    EXPECT_FALSE(windowVisible()) << "with a tray icon the window starts hidden";
    EXPECT_TRUE(tray.readAll().contains("registered")) << "the icon registered with the tray";
}

TEST_F(BackgroundTest, TheAutostartEntryFollowsTheSetting)
{
    startApp();
    signInThroughTheScreens();
    const QString entry = home.path() + QStringLiteral("/config/autostart/network.quenlo.QuenloNetwork.desktop");
    openProfile();
    ASSERT_TRUE(ui.click(QStringLiteral("startAtLoginSwitch")));
    ASSERT_TRUE(AutomationClient::eventually([&] { return QFile::exists(entry); }));
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("Exec=\"")) && text.contains(QStringLiteral("quenlonetwork\" --background"))) << text.toStdString();
    ASSERT_TRUE(ui.click(QStringLiteral("startAtLoginSwitch")));
    EXPECT_TRUE(AutomationClient::eventually([&] { return !QFile::exists(entry); }));
}

TEST_F(BackgroundTest, ARememberedOnSwitchesTheNodeOnAfterARestart)
{
    startApp();
    signInThroughTheScreens();
    switchOn();
    ui.call({{"cmd", "quit"}});
    ASSERT_TRUE(exitsWithin(10000));
    EXPECT_EQ(app.exitCode(), 0);
    EXPECT_TRUE(readSetting(QStringLiteral("node/lastOn")));

    startApp();
    EXPECT_TRUE(AutomationClient::eventually([&] { return ui.text(QStringLiteral("statusPill")) == QStringLiteral("Connected"); }, 60000))
        << "on again without a click";
    stopApp();

    // With the setting off the node stays off.
    writeSetting(QStringLiteral("node/rememberOn"), false);
    startApp();
    ASSERT_TRUE(AutomationClient::eventually([&] { return ui.visible(QStringLiteral("totalBalanceValue")); }, 60000));
    AutomationClient::eventually([] { return false; }, 3000);
    EXPECT_EQ(ui.text(QStringLiteral("statusPill")), QStringLiteral("Disconnected"));
}

// `root` and every process below it.
QList<qint64> nodeProcessTree(qint64 root)
{
    QHash<qint64, qint64> parents;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!number || !stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' '); // after the name: state, parent
        if (fields.size() > 1)
            parents.insert(pid, fields[1].toLongLong());
    }
    QList<qint64> tree{root};
    for (qsizetype i = 0; i < tree.size(); ++i)
        for (auto it = parents.cbegin(); it != parents.cend(); ++it)
            if (it.value() == tree[i])
                tree.append(it.key());
    return tree;
}

class HeadlessTest : public BackgroundTest {
protected:
    // No display at all, and no automation channel.
    QProcessEnvironment headlessEnvironment()
    {
        QProcessEnvironment env;
        env.insert(QStringLiteral("QUENLO_SESSION_PASSPHRASE"), QStringLiteral("correct horse battery"));
        return env;
    }
    // Signs in through the screens and exports the session to a file: its path (empty when that failed).
    QString exportedSession()
    {
        startApp();
        signInThroughTheScreens();
        stopApp();
        const QString sessionFile = home.path() + QStringLiteral("/node.session");
        const auto [exported, exportOutput] = runLauncher({QStringLiteral("--export-session"), sessionFile}, headlessEnvironment());
        EXPECT_EQ(exported, 0) << exportOutput.toStdString();
        return exported == 0 ? sessionFile : QString();
    }
};

TEST_F(HeadlessTest, RunsJobsWithoutADisplayFromASessionFileAndStopsCleanly)
{
    const QString sessionFile = exportedSession();
    ASSERT_FALSE(sessionFile.isEmpty());
    EXPECT_EQ(QFileInfo(sessionFile).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther), 0);
    QFile raw(sessionFile);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray sealed = raw.readAll();
    EXPECT_FALSE(sealed.contains("privKey")) << "nothing of the session in clear";
    EXPECT_FALSE(sealed.contains("auth_token")) << "nor of the X web session";
    raw.close();

    // A session file others may read is refused.
    QFile::setPermissions(sessionFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    const auto [refused, refusal] = runLauncher({QStringLiteral("--headless"), QStringLiteral("--session-file"), sessionFile}, headlessEnvironment());
    EXPECT_EQ(refused, 2);
    EXPECT_TRUE(refusal.contains(QStringLiteral("refusing"))) << refusal.toStdString();
    QFile::setPermissions(sessionFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    // The keyring is emptied and the node gets data folders of its own, as on another computer: it
    // runs from the file alone, with no display, and reads X with the X session the file carried.
    QProcess clear;
    clear.start(QStringLiteral("secret-tool"), {QStringLiteral("clear"), QStringLiteral("server"), QStringLiteral("QuenloNetwork")});
    clear.waitForFinished(10000);
    QProcessEnvironment elsewhere = headlessEnvironment();
    elsewhere.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/server/data"));
    elsewhere.insert(QStringLiteral("XDG_CACHE_HOME"), home.path() + QStringLiteral("/server/cache"));
    QProcess node;
    QByteArray out;
    startHeadless(node, out, sessionFile, elsewhere);
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(out.contains("X web session restored from the session file (") && !out.contains("(0 cookies)")) << out.toStdString();

    // One node per data folder: a second headless node and the desktop app on this one's folder are
    // refused, with who holds it; the running node goes on.
    const QString holder = QStringLiteral("another node (process %1) runs on the data folder").arg(node.processId());
    const auto [second, secondOutput] =
        runLauncher({QStringLiteral("--headless"), QStringLiteral("--session-file"), sessionFile}, elsewhere, 20000);
    EXPECT_EQ(second, 1) << secondOutput.toStdString();
    EXPECT_TRUE(secondOutput.contains(holder)) << secondOutput.toStdString();
    // The desktop app without a display (offscreen): no message window waits for a click, the
    // standard error line says why.
    QProcessEnvironment noDisplay = elsewhere;
    noDisplay.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const auto [desktop, desktopOutput] = runLauncher({}, noDisplay, 20000);
    EXPECT_EQ(desktop, 1) << desktopOutput.toStdString();
    EXPECT_TRUE(desktopOutput.contains(holder)) << desktopOutput.toStdString();
    EXPECT_EQ(node.state(), QProcess::Running);

    const std::string web = "http://127.0.0.1:18083";
    const Json jobs[] = {
        {{"type", "TWITTER_PROFILE"}, {"url", web + "/ada_quenlo?posts=12&shown=12"}, {"job_id", "h-profile"}, {"post_count", 5}},
        {{"type", "TWITTER_POST"}, {"url", web + "/ada_quenlo/status/77?replies=3"}, {"job_id", "h-post"}, {"replies_count", 5}},
        {{"type", "TWITTER_FOLLOW_LIST"}, {"url", web + "/ada_quenlo/following?cells=20"}, {"job_id", "h-follow"}},
        {{"type", "HTML"}, {"url", web + "/plain"}, {"job_id", "h-html"}},
    };
    for (const Json& job : jobs)
        localnet->control("POST", QStringLiteral("/_control/ws/job"), {{"job", job}, {"reward", 0.25}});
    ASSERT_TRUE(AutomationClient::eventually([&] { return received("TWITTER_SCRAPE_RESULT").size() >= 4 && out.count("result sent") >= 4; }, 180000))
        << out.toStdString();
    // Each one rewarded ("completed": its "JobComplete" handled), before the node is stopped below.
    ASSERT_TRUE(AutomationClient::eventually([&] { return out.count(" completed") >= 4; }, 30000)) << out.toStdString();
    for (const char* id : {"h-profile", "h-post", "h-follow", "h-html"})
        EXPECT_TRUE(out.contains(QByteArray(QByteArray("job ") + id + " result sent"))) << id << "\n" << out.toStdString();
    const Json sessions = localnet->control("GET", QStringLiteral("/_control/x/sessions"));
    int readAsAda = 0;
    for (const Json& visit : sessions["visits"])
        readAsAda += visit["path"] == "/ada_quenlo" && visit["account"] == "ada_quenlo" ? 1 : 0;
    EXPECT_GE(readAsAda, 1) << sessions.dump();

    // The passphrase came in the node's environment and is in no environment of its process tree
    // now: not the node's own (as the system shows it) nor any of the web engine's processes.
    const QList<qint64> tree = nodeProcessTree(node.processId());
    EXPECT_GE(tree.size(), 3) << "the node and the engine's processes";
    for (const qint64 pid : tree) {
        QFile environment(QStringLiteral("/proc/%1/environ").arg(pid));
        ASSERT_TRUE(environment.open(QIODevice::ReadOnly)) << pid;
        const QByteArray variables = environment.readAll();
        EXPECT_FALSE(variables.contains("correct horse battery")) << "process " << pid;
        EXPECT_FALSE(variables.contains("QUENLO_SESSION_PASSPHRASE=c")) << "process " << pid;
    }

    // SIGTERM: the node off, the channel closed, exit code 0, within 5 seconds.
    const auto started = std::chrono::steady_clock::now();
    node.terminate();
    ASSERT_TRUE(node.waitForFinished(5000));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_EQ(node.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(node.exitCode(), 0);
    EXPECT_TRUE(AutomationClient::eventually([&] { return openChannels() == 0; }, 5000)) << "the channel is closed on localnet's side";

    // The headless node keeps the same activity records as the app, in its own data folder.
    QDirIterator databases(home.path() + QStringLiteral("/server/data"), {QStringLiteral("activity.sqlite")}, QDir::Files, QDirIterator::Subdirectories);
    ASSERT_TRUE(databases.hasNext()) << "no activity database under the headless node's data folder";
    ActivityLog activity(databases.next());
    QSet<QString> sent;
    for (const ActivityRecord& r : test::await(activity.page(1, 100)).rows)
        if (r.outcome == ActivityOutcome::sent && r.reward == 0.25)
            sent << r.jobId;
    EXPECT_EQ(sent, (QSet<QString>{QStringLiteral("h-profile"), QStringLiteral("h-post"), QStringLiteral("h-follow"), QStringLiteral("h-html")}));
}

// A node run as root with nothing turning the browser's sandbox off: the engine would end the
// process at its first page (it does not run its sandbox for root), so it is never started; the
// node stays on the channel, paused for that reason, and declines every job.
TEST_F(HeadlessTest, WhereTheBrowsersSandboxCannotRunJobsAreRefusedAndTheNodeSaysWhy)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the sandbox runs for this user: RendererSandbox.AsAnUnprivilegedUser shows it";
    const QString sessionFile = exportedSession();
    ASSERT_FALSE(sessionFile.isEmpty());
    QProcessEnvironment elsewhere = headlessEnvironment();
    elsewhere.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/server/data"));
    QProcess node;
    QByteArray out;
    startHeadless(node, out, sessionFile, elsewhere, {QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS")});
    if (HasFatalFailure())
        return;
    for (const char* id : {"s-html", "s-profile"}) {
        const Json job = QByteArray(id) == "s-html" ? Json{{"type", "HTML"}, {"url", "http://127.0.0.1:18083/plain"}, {"job_id", id}}
                                                    : Json{{"type", "TWITTER_PROFILE"}, {"url", "http://127.0.0.1:18083/ada_quenlo"}, {"job_id", id}};
        localnet->control("POST", QStringLiteral("/_control/ws/job"), {{"job", job}});
    }
    const QDir data(home.path() + QStringLiteral("/server/data"));
    const auto refused = [&] {
        QDirIterator databases(data.path(), {QStringLiteral("activity.sqlite")}, QDir::Files, QDirIterator::Subdirectories);
        if (!databases.hasNext())
            return 0;
        ActivityLog activity(databases.next());
        int count = 0;
        for (const ActivityRecord& r : test::await(activity.page(1, 100)).rows)
            count += r.outcome == ActivityOutcome::paused && r.reason == QStringLiteral("the browser's sandbox cannot run on this computer") ? 1 : 0;
        return count;
    };
    ASSERT_TRUE(AutomationClient::eventually([&] { return refused() == 2; }, 60000)) << out.toStdString();
    // The node says why it takes no job: its status, which the dashboard shows under its switch.
    EXPECT_TRUE(out.contains("paused: the browser's sandbox cannot run on this computer")) << out.toStdString();
    // The log says why, once, on the console of a development build.
    const QByteArray console = node.readAllStandardError();
    EXPECT_TRUE(console.contains("the browser's sandbox cannot run here (the app runs as root")) << console.right(3000).toStdString();
    EXPECT_EQ(console.count("Job pages are refused and no web page is opened"), 1) << "said once";
    EXPECT_TRUE(received("TWITTER_SCRAPE_RESULT").empty());
    EXPECT_EQ(node.state(), QProcess::Running) << "the node goes on";
    EXPECT_EQ(openChannels(), 1);
    node.terminate();
    ASSERT_TRUE(node.waitForFinished(10000));
    EXPECT_EQ(node.exitCode(), 0);
}

TEST_F(HeadlessTest, ASessionThatEndsSwitchesTheNodeOffAndEndsWithItsOwnCode)
{
    const QString sessionFile = exportedSession();
    ASSERT_FALSE(sessionFile.isEmpty());
    QProcess node;
    QByteArray out;
    QByteArray err;
    QObject::connect(&node, &QProcess::readyReadStandardError, &node, [&node, &err] { err += node.readAllStandardError(); });
    startHeadless(node, out, sessionFile, headlessEnvironment());
    if (HasFatalFailure())
        return;
    // The backend stops accepting the session: the refresh after a job's completion meets a 401.
    localnet->control("POST", QStringLiteral("/_control/faults"), {{"path", "/api/node/user/data"}, {"status", 401}, {"body", R"({"message":"Unauthorized"})"}});
    localnet->control("POST", QStringLiteral("/_control/ws/job"),
                      {{"job", {{"type", "HTML"}, {"url", "http://127.0.0.1:18083/plain"}, {"job_id", "h-last"}}}, {"reward", 0.25}});
    ASSERT_TRUE(node.waitForFinished(60000)) << out.toStdString() << err.toStdString();
    EXPECT_EQ(node.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(node.exitCode(), 3) << "the service manager can tell a session that ended";
    err += node.readAllStandardError();
    EXPECT_EQ(err.count("the session has ended"), 1) << err.toStdString();
    EXPECT_TRUE(AutomationClient::eventually([&] { return openChannels() == 0; }, 5000)) << "the channel is closed, and not opened again";
}

// Ctrl-C on a headless node, once it is on and quiet: the same orderly stop as SIGTERM (node off,
// channel closed, exit code 0) and its activity database closed.
TEST_F(HeadlessTest, SigintStopsTheHeadlessNodeInOrder)
{
    startApp();
    signInThroughTheScreens();
    stopApp();
    const QString sessionFile = home.path() + QStringLiteral("/node.session");
    const auto [exported, exportOutput] = runLauncher({QStringLiteral("--export-session"), sessionFile}, headlessEnvironment());
    ASSERT_EQ(exported, 0) << exportOutput.toStdString();
    QProcess node;
    QByteArray out;
    startHeadless(node, out, sessionFile, headlessEnvironment());
    if (HasFatalFailure())
        return;
    const QString database = home.path() + QStringLiteral("/data/quenlonetwork/QuenloNetwork/activity.sqlite");
    ASSERT_TRUE(QFileInfo::exists(database + QStringLiteral("-wal"))) << "the node's activity database is open";
    ASSERT_EQ(::kill(static_cast<pid_t>(node.processId()), SIGINT), 0);
    ASSERT_TRUE(node.waitForFinished(10000));
    EXPECT_EQ(node.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(node.exitCode(), 0);
    out += node.readAllStandardOutput();
    EXPECT_TRUE(out.contains("stopping")) << out.toStdString();
    EXPECT_TRUE(AutomationClient::eventually([&] { return openChannels() == 0; }, 5000));
    EXPECT_FALSE(QFileInfo::exists(database + QStringLiteral("-wal")));
}

TEST_F(HeadlessTest, ExportsAndStopsTwentyTimesEachWithoutACrashInALanguageWithQtsOwnTexts)
{
    startApp();
    signInThroughTheScreens();
    stopApp();
    // German: Qt's own catalogue is loaded beside the app's.
    QProcessEnvironment german = headlessEnvironment();
    german.insert(QStringLiteral("LANGUAGE"), QStringLiteral("de"));
    german.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8"));
    const QString sessionFile = home.path() + QStringLiteral("/node.session");

    // The export reads the engine's cookie file without the engine: the loader never maps it.
    QProcessEnvironment traced = german;
    traced.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
    const auto [first, firstOutput] = runLauncher({QStringLiteral("--export-session"), sessionFile}, traced);
    ASSERT_EQ(first, 0) << firstOutput.right(2000).toStdString();
    EXPECT_TRUE(firstOutput.contains(QStringLiteral("libQt6Core"))) << "the loader's trace is there";
    EXPECT_FALSE(firstOutput.contains(QStringLiteral("libQt6WebEngineCore"))) << "the engine is not loaded to export";
    for (int i = 1; i < 20; ++i) {
        const auto [code, output] = runLauncher({QStringLiteral("--export-session"), sessionFile}, german);
        ASSERT_EQ(code, 0) << "export " << i + 1 << ": " << output.toStdString();
    }

    // The node with everything open at once: the engine and its connection guard, the pinned X
    // profile of the restored session, and the remote log (an error is logged at every start: the
    // chart cannot be had).
    localnet->control("POST", QStringLiteral("/_control/faults"), {{"path", "/api/node/user/reward-history/chart"}, {"status", 500}});
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i + 1);
        QProcess node;
        QByteArray out;
        startHeadless(node, out, sessionFile, german);
        if (HasFatalFailure())
            return;
        node.terminate();
        ASSERT_TRUE(node.waitForFinished(20000)) << out.toStdString();
        ASSERT_EQ(node.exitStatus(), QProcess::NormalExit) << "stop " << i + 1 << " crashed:\n" << node.readAllStandardError().right(3000).toStdString();
        ASSERT_EQ(node.exitCode(), 0) << node.readAllStandardError().right(3000).toStdString();
        ASSERT_TRUE(AutomationClient::eventually([&] { return openChannels() == 0; }, 5000));
    }
    localnet->control("DELETE", QStringLiteral("/_control/faults"));
}

TEST_F(HeadlessTest, AnExportWithoutAReachableKeychainFailsAtOnce)
{
    QProcessEnvironment env = headlessEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + home.path() + QStringLiteral("/no-bus"));
    const auto started = std::chrono::steady_clock::now();
    const auto [code, output] = runLauncher({QStringLiteral("--export-session"), home.path() + QStringLiteral("/x.session")}, env, 30000);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_EQ(code, 2) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("the system keychain cannot be read"))) << output.toStdString();
    EXPECT_FALSE(QFile::exists(home.path() + QStringLiteral("/x.session")));
}

TEST_F(BackgroundTest, AnOnPressedTheMomentTheDashboardAppearsCounts)
{
    // The dashboard's data takes its time (the backend holds the answer). The dashboard appears as
    // the referral code is taken, whose end hides the loading overlay: the On control is there
    // while the node's first load is held, and a press on it opens the channel at once.
    localnet->control("POST", QStringLiteral("/_control/faults"), {{"path", "/api/node/user/data"}, {"stall", true}});
    startApp();
    ASSERT_TRUE(ui.click(QStringLiteral("startButton"), 60000)) << console.toStdString();
    linkX();
    ASSERT_TRUE(AutomationClient::eventually([&] { return ui.visible(QStringLiteral("referralCodeField")); })) << console.toStdString();
    ASSERT_TRUE(ui.type(QStringLiteral("referralCodeField"), QStringLiteral("QNL-7F3K")));
    ASSERT_TRUE(ui.click(QStringLiteral("verifyButton")));
    // The node's first load has reached the backend, which holds it.
    const auto userDataAsked = [&] {
        const nlohmann::ordered_json requests = localnet->requests();
        return std::ranges::any_of(requests, [](const nlohmann::ordered_json& r) { return r.value("path", std::string()) == "/api/node/user/data"; });
    };
    ASSERT_TRUE(AutomationClient::eventually(userDataAsked, 30000)) << console.toStdString();
    ASSERT_TRUE(ui.visible(QStringLiteral("onButton")));
    ASSERT_FALSE(ui.route().value("overlay", true)) << "the dashboard's first load waits without covering it";
    ASSERT_TRUE(ui.click(QStringLiteral("onButton"))) << "pressed while the dashboard's data is held";
    EXPECT_TRUE(AutomationClient::eventually([&] { return registered() == 1; }, 15000)) << "the press counted";
    EXPECT_TRUE(AutomationClient::eventually([&] { return ui.text(QStringLiteral("statusPill")) == QStringLiteral("Connected"); }, 15000));
    localnet->control("DELETE", QStringLiteral("/_control/faults"));
}

TEST_F(HeadlessTest, WithoutACompleteSessionItRefusesToStart)
{
    // A session file without the X account.
    startApp();
    ASSERT_TRUE(ui.click(QStringLiteral("startButton"), 60000));
    ASSERT_TRUE(AutomationClient::eventually([&] { return ui.visible(QStringLiteral("connectXButton")); }));
    stopApp();
    const QString partial = home.path() + QStringLiteral("/partial.session");
    const auto [exported, exportOutput] = runLauncher({QStringLiteral("--export-session"), partial}, headlessEnvironment());
    EXPECT_EQ(exported, 2) << "no complete session to export: " << exportOutput.toStdString();

    // The keychain holds an identity only: the headless node says so and ends with code 2.
    const auto [code, output] = runLauncher({QStringLiteral("--headless")}, headlessEnvironment());
    EXPECT_EQ(code, 2) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("no complete session"))) << output.toStdString();
    const auto [missing, missingOutput] =
        runLauncher({QStringLiteral("--headless"), QStringLiteral("--session-file"), home.path() + QStringLiteral("/none.session")}, headlessEnvironment());
    EXPECT_EQ(missing, 2);
    EXPECT_TRUE(missingOutput.contains(QStringLiteral("cannot read"))) << missingOutput.toStdString();
}

} // namespace
} // namespace qn
