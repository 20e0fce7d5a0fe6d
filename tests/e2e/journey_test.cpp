// The whole journey through the real launcher, as a separate process against localnet on the local
// profile's ports: Start → X linking on localnet's authorization page → referral code → dashboard →
// On → jobs of every type scraped in the engine → results → the balance rises; sign-out and sign-in
// under the same principal; a dropped channel reconnects. Finally no secret may appear in any log
// file, the console output or the remote log table.
#include "await.h"
#include "launcher_fixture.h"
#include "x_session.h"

#include "feature/node/activity/activity_log.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>

namespace qn {
namespace {

using Json = nlohmann::ordered_json;
using test::AutomationClient;

bool portTaken(quint16 port)
{
    QTcpSocket probe;
    probe.connectToHost(QStringLiteral("127.0.0.1"), port);
    return probe.waitForConnected(300);
}

QString run(const QString& program, const QStringList& arguments, int timeoutMs = 60000)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    process.waitForFinished(timeoutMs);
    return QString::fromUtf8(process.readAll());
}

// Whether the process has the web engine's library mapped.
bool webEngineMapped(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
}

// The journey also writes to the local profile's log database.
class JourneyTest : public test::LauncherFixture {
protected:
    void SetUp() override
    {
        LauncherFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(pgParent.isValid());
        ASSERT_FALSE(portTaken(15432)) << "port 15432 of the local profile is taken";
        // Beside the home, not in it: the postgres user must be able to reach the cluster's folder.
        QFile::setPermissions(pgParent.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ExeOther);
        pgDir = pgParent.path() + QStringLiteral("/cluster");
        const QString out = run(QStringLiteral(QUENLO_SOURCE_DIR "/scripts/pg_cluster.sh"), {QStringLiteral("init"), pgDir, QStringLiteral("15432")});
        ASSERT_TRUE(portTaken(15432)) << out.toStdString();
        pgStarted = true;
    }

    void TearDown() override
    {
        stopApp();
        if (pgStarted)
            run(QStringLiteral(QUENLO_SOURCE_DIR "/scripts/pg_cluster.sh"), {QStringLiteral("remove"), pgDir});
        LauncherFixture::TearDown();
    }

    QTemporaryDir pgParent{QDir::tempPath() + QStringLiteral("/quenlo-e2e-pg-XXXXXX")};
    QString pgDir;
    bool pgStarted = false;
};

TEST_F(JourneyTest, FromStartToRewardsAndBackWithoutLeakingSecrets)
{
    startApp();
    ASSERT_TRUE(ui.click(QStringLiteral("startButton"), 60000)) << console.toStdString();
    // No screen so far shows a web page, so the engine is not loaded; the X sign-in sheet loads it.
    EXPECT_FALSE(webEngineMapped(app.processId()));
    // Signed in to X on X's login flow in the sheet, then the approval: the X session the jobs use.
    linkX(XSignIn::loginFlow);
    EXPECT_TRUE(webEngineMapped(app.processId()));
    ASSERT_TRUE(AutomationClient::eventually([&] { return ui.visible(QStringLiteral("referralCodeField")); })) << console.toStdString();
    ASSERT_TRUE(ui.type(QStringLiteral("referralCodeField"), QStringLiteral("QNL-7F3K")));
    ASSERT_TRUE(ui.click(QStringLiteral("verifyButton")));
    // A user registered on the way starts from nothing.
    ASSERT_TRUE(AutomationClient::eventually([&] { return ui.text(QStringLiteral("totalBalanceValue")) == QStringLiteral("0"); }))
        << ui.text(QStringLiteral("totalBalanceValue")).toStdString();
    EXPECT_EQ(ui.route().value("depth", 0), 1);

    // On: registration, the confirmation, a speed report.
    ASSERT_TRUE(ui.click(QStringLiteral("onButton")));
    ASSERT_TRUE(AutomationClient::eventually([&] { return ui.text(QStringLiteral("statusPill")) == QStringLiteral("Connected"); }));
    ASSERT_TRUE(AutomationClient::eventually([&] { return !received("").isEmpty() && !received("INTERNET_SPEED_TEST").isEmpty(); }));
    const QString principal = QString::fromStdString(received("").first().value("principal_id", std::string()));
    ASSERT_FALSE(principal.isEmpty());
    EXPECT_EQ(received("").first().value("twitter_id", std::string()), "Ada Lovelace");

    // One job of every type on localnet's X-like pages, 0.5 points each.
    const std::string web = "http://127.0.0.1:18083";
    const std::pair<const char*, Json> jobs[] = {
        {"TWITTER_PROFILE", {{"type", "TWITTER_PROFILE"}, {"url", web + "/ada_quenlo?posts=12&shown=12"}, {"job_id", "e2e-profile"}, {"post_count", 5}}},
        {"TWITTER_POST", {{"type", "TWITTER_POST"}, {"url", web + "/ada_quenlo/status/77?replies=4&hidden=1"}, {"job_id", "e2e-post"}, {"replies_count", 10}}},
        {"TWITTER_FOLLOW_LIST", {{"type", "TWITTER_FOLLOW_LIST"}, {"url", web + "/ada_quenlo/following?cells=30"}, {"job_id", "e2e-follow"}, {"post_count", 20}}},
        {"HTML", {{"type", "HTML"}, {"url", web + "/plain"}, {"job_id", "e2e-html"}}},
    };
    for (const auto& [type, job] : jobs)
        localnet->control("POST", QStringLiteral("/_control/ws/job"), {{"job", job}, {"reward", 0.5}});
    std::map<std::string, Json> results;
    ASSERT_TRUE(AutomationClient::eventually(
        [&] {
            for (const Json& frame : received("TWITTER_SCRAPE_RESULT"))
                results[frame.value("job_id", std::string())] = frame;
            return results.size() >= 4;
        },
        180000))
        << results.size() << " results\n" << console.right(3000).toStdString();
    for (const auto& [id, frame] : results) {
        EXPECT_EQ(frame.value("user_principal_id", std::string()), principal.toStdString()) << id;
        EXPECT_FALSE(frame.value("client_id", std::string()).empty()) << id;
    }
    const Json profile = Json::parse(results["e2e-profile"]["data"].get<std::string>(), nullptr, false);
    ASSERT_TRUE(profile.is_array());
    EXPECT_EQ(profile.size(), 5u);
    const Json post = results["e2e-post"]["data"];
    ASSERT_TRUE(post.is_object()) << post.dump();
    EXPECT_EQ(post["post"].value("tweetId", std::string()), "77");
    EXPECT_GE(post["reply"].size(), 4u);
    const Json follows = Json::parse(results["e2e-follow"]["data"].get<std::string>(), nullptr, false);
    ASSERT_TRUE(follows.is_array());
    // The follow list takes the whole list (up to 100 accounts), whatever the job's count says.
    EXPECT_GE(follows.size(), 25u);
    EXPECT_LE(follows.size(), 30u);
    EXPECT_TRUE(QString::fromStdString(results["e2e-html"]["data"].get<std::string>()).contains(QStringLiteral("<")));
    // Four rewards of 0.5 on the balance shown.
    EXPECT_TRUE(AutomationClient::eventually([&] { return ui.text(QStringLiteral("totalBalanceValue")) == QStringLiteral("2.00"); }, 60000))
        << ui.text(QStringLiteral("totalBalanceValue")).toStdString();

    // X now serves this account its new web client (x-web): the same X jobs read the same records.
    localnet->control("PUT", QStringLiteral("/_control/x/accounts/ada_quenlo"), {{"markup", "x-web"}});
    for (const auto& [type, job] : jobs) {
        if (std::string(type) == "HTML")
            continue;
        Json again = job;
        again["job_id"] = job["job_id"].get<std::string>() + "-x";
        localnet->control("POST", QStringLiteral("/_control/ws/job"), {{"job", again}, {"reward", 0.5}});
    }
    ASSERT_TRUE(AutomationClient::eventually(
        [&] {
            for (const Json& frame : received("TWITTER_SCRAPE_RESULT"))
                results[frame.value("job_id", std::string())] = frame;
            return results.size() >= 7;
        },
        180000))
        << results.size() << " results\n" << console.right(3000).toStdString();
    const Json profileX = Json::parse(results["e2e-profile-x"]["data"].get<std::string>(), nullptr, false);
    EXPECT_EQ(profileX.dump(), profile.dump()) << "the profile's posts, field by field";
    EXPECT_EQ(results["e2e-post-x"]["data"].dump(), post.dump()) << "the post and its replies, field by field";
    const Json followsX = Json::parse(results["e2e-follow-x"]["data"].get<std::string>(), nullptr, false);
    EXPECT_EQ(followsX.dump(), follows.dump());
    EXPECT_TRUE(AutomationClient::eventually([&] { return ui.text(QStringLiteral("totalBalanceValue")) == QStringLiteral("3.50"); }, 60000))
        << ui.text(QStringLiteral("totalBalanceValue")).toStdString();
    // A job whose address is a private one is refused before any window opens.
    localnet->control("POST", QStringLiteral("/_control/ws/job"), {{"job", {{"type", "HTML"}, {"url", "http://10.1.2.3/admin"}, {"job_id", "e2e-refused"}}}});
    // X served the profile page to the account signed in in the sheet: its session came with the job window.
    const auto readBy = [&](const std::string& path) {
        std::vector<Json> accounts;
        const Json sessions = localnet->control("GET", QStringLiteral("/_control/x/sessions"));
        for (const Json& visit : sessions["visits"])
            if (visit["path"] == path)
                accounts.push_back(visit["account"]);
        return accounts;
    };
    ASSERT_FALSE(readBy("/ada_quenlo").empty());
    EXPECT_EQ(readBy("/ada_quenlo").back(), "ada_quenlo");

    // X ends every session: the next job meets X's signed-out page (x-web's, which shows the
    // account's posts with ways to sign in) and fails without a result; the dashboard says so, with
    // the way back.
    localnet->control("DELETE", QStringLiteral("/_control/x/sessions"));
    const auto resultFor = [&](const std::string& id) {
        for (const Json& frame : received("TWITTER_SCRAPE_RESULT"))
            if (frame.value("job_id", std::string()) == id)
                return true;
        return false;
    };
    const auto profileJob = [&](const std::string& id) {
        localnet->control("POST", QStringLiteral("/_control/ws/job"),
                          {{"job", {{"type", "TWITTER_PROFILE"}, {"url", web + "/ada_quenlo?posts=6"}, {"job_id", id}, {"post_count", 3}}},
                           {"reward", 0.5}});
    };
    profileJob("e2e-walled");
    ASSERT_TRUE(AutomationClient::eventually([&] { return ui.visible(QStringLiteral("xSessionNotice")); }, 90000)) << console.right(3000).toStdString();
    EXPECT_EQ(ui.text(QStringLiteral("twitterConnectedPill")), QStringLiteral("Signed out"));
    EXPECT_EQ(ui.text(QStringLiteral("statusPill")), QStringLiteral("Connected")) << "the node stays on";
    EXPECT_FALSE(resultFor("e2e-walled"));
    EXPECT_TRUE(readBy("/ada_quenlo").back().is_null());
    localnet->control("DELETE", QStringLiteral("/_control/x/accounts"));
    ASSERT_TRUE(ui.click(QStringLiteral("xSessionNoticeSignIn")));
    ASSERT_TRUE(AutomationClient::eventually([&] { return sheetShows(QStringLiteral("loginForm")); }));
    ASSERT_EQ(ui.js(QStringLiteral("xLoginWebView"), test::xSignInScript()), QStringLiteral("sent"));
    ASSERT_TRUE(AutomationClient::eventually([&] { return ui.text(QStringLiteral("twitterConnectedPill")) == QStringLiteral("Connected"); }));
    EXPECT_FALSE(ui.visible(QStringLiteral("xSessionNotice")));
    profileJob("e2e-renewed");
    ASSERT_TRUE(AutomationClient::eventually([&] { return resultFor("e2e-renewed"); }, 90000)) << console.right(3000).toStdString();
    EXPECT_EQ(readBy("/ada_quenlo").back(), "ada_quenlo");
    EXPECT_FALSE(resultFor("e2e-walled")) << "the walled job stays unanswered";

    // A dropped channel: the node reconnects after its pause and registers again.
    const qsizetype registrations = received("").size();
    localnet->control("POST", QStringLiteral("/_control/ws/close"));
    ASSERT_TRUE(AutomationClient::eventually([&] { return received("").size() > registrations; }, 30000));
    EXPECT_TRUE(AutomationClient::eventually([&] { return ui.text(QStringLiteral("statusPill")) == QStringLiteral("Connected"); }));

    // Sign-out, and sign-in again: the same device key, the same principal.
    ASSERT_TRUE(ui.click(QStringLiteral("logoutButton")));
    ASSERT_TRUE(ui.click(QStringLiteral("startButton")));
    // Nothing of the X session is left on disk once the sign-in screen shows.
    QDirIterator homeFiles(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (homeFiles.hasNext()) {
        QFile file(homeFiles.next());
        EXPECT_FALSE(file.open(QIODevice::ReadOnly) && file.readAll().contains("auth_token")) << file.fileName().toStdString();
    }
    // Nor in the engine: linking asks for an X sign-in again (a new session on localnet's X).
    const auto xSessions = [&] { return localnet->control("GET", QStringLiteral("/_control/x/sessions"))["sessions"].get<int>(); };
    const int sessionsBefore = xSessions();
    linkX();
    EXPECT_EQ(xSessions(), sessionsBefore + 1) << "the sheet had to sign in to X again";
    ASSERT_TRUE(AutomationClient::eventually([&] { return ui.text(QStringLiteral("totalBalanceValue")) == QStringLiteral("4.00"); }))
        << "the referral is known now: straight to the dashboard";
    ASSERT_TRUE(ui.click(QStringLiteral("onButton")));
    ASSERT_TRUE(AutomationClient::eventually([&] { return received("").size() > registrations + 1; }));
    EXPECT_EQ(QString::fromStdString(received("").last().value("principal_id", std::string())), principal);
    ASSERT_TRUE(ui.click(QStringLiteral("offButton")));
    ASSERT_TRUE(AutomationClient::eventually([&] { return ui.text(QStringLiteral("statusPill")) == QStringLiteral("Disconnected"); }));

    // An error logged while signed in goes to the remote table with the next flush (every 5 s).
    localnet->control("PUT", QStringLiteral("/_control/faults"), {{"path", "/api/node/user/reward-history/chart"}, {"status", 500}, {"body", "{}"}});
    ASSERT_TRUE(ui.click(QStringLiteral("refreshChart")));
    AutomationClient::eventually([] { return false; }, 7000);
    stopApp();

    // No secret anywhere: the "Authorization" header value, X's token secrets, the device key.
    QStringList secrets;
    secrets << QStringLiteral("Authorization: ") + principal << QStringLiteral("\"Authorization\":\"") + principal
            << QStringLiteral("Bearer ") + principal << QStringLiteral("Bearer%20") + principal;
    for (const auto& token : localnet->control("GET", QStringLiteral("/_control/x/tokens")))
        secrets << QString::fromStdString(token["secret"].get<std::string>());
    const QString items = run(QStringLiteral("secret-tool"), {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--unlock"),
                                                              QStringLiteral("server"), QStringLiteral("QuenloNetwork")});
    // The stored secret keys ("privKey", "privKeySaved"): each item lists its secret, then its attributes.
    QString lastSecret;
    for (const QString& line : items.split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("secret = ")))
            lastSecret = line.mid(9).trimmed();
        else if (line.startsWith(QStringLiteral("attribute.user = privKey")) && lastSecret.size() >= 64)
            secrets << lastSecret.left(64);
    }
    ASSERT_GE(secrets.size(), 5) << "token secret and key found: " << items.toStdString();

    QString everything = QString::fromUtf8(console);
    QDirIterator files(home.path() + QStringLiteral("/data"), QDir::Files, QDirIterator::Subdirectories);
    int logFiles = 0;
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.fileName().contains(QStringLiteral("/logs/")) && file.open(QIODevice::ReadOnly)) {
            everything += QString::fromUtf8(file.readAll());
            ++logFiles;
        }
    }
    EXPECT_GE(logFiles, 2);

    // The activity page's records, read back after the app ended: every job in the order it came,
    // with its kind, address, outcome and reward.
    QDirIterator databases(home.path() + QStringLiteral("/data"), {QStringLiteral("activity.sqlite")}, QDir::Files, QDirIterator::Subdirectories);
    ASSERT_TRUE(databases.hasNext()) << "no activity database under the app's data folder";
    ActivityLog activity(databases.next());
    QList<ActivityRecord> records = test::await(activity.page(1, 100)).rows;
    std::reverse(records.begin(), records.end()); // oldest first
    QStringList order;
    for (const ActivityRecord& r : records)
        order << r.jobId;
    ASSERT_EQ(records.size(), 10) << order.join(QLatin1Char(' ')).toStdString();
    const QSet<QString> firstFour(order.begin(), order.begin() + 4);
    EXPECT_EQ(firstFour, (QSet<QString>{QStringLiteral("e2e-profile"), QStringLiteral("e2e-post"), QStringLiteral("e2e-follow"), QStringLiteral("e2e-html")}));
    const QSet<QString> inXWeb(order.begin() + 4, order.begin() + 7);
    EXPECT_EQ(inXWeb, (QSet<QString>{QStringLiteral("e2e-profile-x"), QStringLiteral("e2e-post-x"), QStringLiteral("e2e-follow-x")}));
    EXPECT_EQ(order.mid(7), (QStringList{QStringLiteral("e2e-refused"), QStringLiteral("e2e-walled"), QStringLiteral("e2e-renewed")}));
    const QMap<QString, QString> kinds{{QStringLiteral("e2e-profile"), QStringLiteral("profile")},     {QStringLiteral("e2e-post"), QStringLiteral("post")},
                                       {QStringLiteral("e2e-follow"), QStringLiteral("follow list")},  {QStringLiteral("e2e-html"), QStringLiteral("page")},
                                       {QStringLiteral("e2e-profile-x"), QStringLiteral("profile")},   {QStringLiteral("e2e-post-x"), QStringLiteral("post")},
                                       {QStringLiteral("e2e-follow-x"), QStringLiteral("follow list")}};
    for (int i = 0; i < 7; ++i) {
        const ActivityRecord& r = records[i];
        EXPECT_EQ(r.kind, kinds.value(r.jobId)) << r.jobId.toStdString();
        EXPECT_EQ(r.host, QStringLiteral("127.0.0.1")) << r.jobId.toStdString();
        EXPECT_EQ(r.outcome, ActivityOutcome::sent) << r.jobId.toStdString();
        EXPECT_GE(r.records.value_or(0), 1) << r.jobId.toStdString();
        EXPECT_EQ(r.reward, 0.5) << r.jobId.toStdString();
        EXPECT_TRUE(r.durationMs.has_value()) << r.jobId.toStdString();
    }
    for (const ActivityRecord& r : records)
        if (r.jobId == QStringLiteral("e2e-profile") || r.jobId == QStringLiteral("e2e-profile-x")) {
            EXPECT_EQ(r.records, 5) << "the profile's five posts";
        }
    EXPECT_EQ(records[7].outcome, ActivityOutcome::refused);
    EXPECT_EQ(records[7].host, QStringLiteral("10.1.2.3"));
    EXPECT_EQ(records[7].path, QStringLiteral("/admin"));
    EXPECT_FALSE(records[7].reason.isEmpty());
    EXPECT_EQ(records[8].outcome, ActivityOutcome::loginWall);
    EXPECT_FALSE(records[8].reward.has_value());
    EXPECT_EQ(records[9].outcome, ActivityOutcome::sent);
    const QString rows = run(QStringLiteral("runuser"), {QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"),
                                                         QStringLiteral("psql"), QStringLiteral("-h"), pgDir, QStringLiteral("-p"),
                                                         QStringLiteral("15432"), QStringLiteral("-U"), QStringLiteral("postgres"),
                                                         QStringLiteral("-d"), QStringLiteral("quenlo_logs"), QStringLiteral("-At"),
                                                         QStringLiteral("-c"), QStringLiteral("SELECT principal_id || ' ' || message || ' ' || coalesce(stacktrace, '') FROM logs")});
    EXPECT_TRUE(rows.contains(principal)) << "the remote log received the session's errors: " << rows.left(500).toStdString();
    everything += rows;
    for (const QString& secret : secrets)
        EXPECT_FALSE(everything.contains(secret)) << "a secret appears in the logs: " << secret.left(12).toStdString() << "…";
}

} // namespace
} // namespace qn
