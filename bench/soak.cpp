// Soak: the headless node (the real controller, channel and web engine) against localnet for a
// long run, with jobs of every kind arriving all the time and localnet's faults injected at random:
// closed and refused channels, garbage frames, jobs with wrong types, REST errors and stalls, pages
// that load slowly. Prints what was sent, answered and lost, the reconnections, the crash records,
// and the node's memory and descriptors at the start and the end.
//
//   QUENLO_SOAK_MINUTES=30 build/debug/bin/bench_soak      (run it the way scripts/soak.sh does)
//
// For a heap profile of the node: QUENLO_SOAK_NODE_ENV="NAME=value;NAME=value" is added to the
// node's environment (a profiler's preload library and its output), and QUENLO_SOAK_END=kill ends
// the node with SIGKILL after the last quiet spell, so what a profiler reports as never freed is
// what the node held at that moment rather than what its orderly shutdown left.
#include "launcher_fixture.h"
#include "core/platform/process_readings.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

#include <chrono>
#include <cstdio>
#include <random>
#include <set>

namespace qn {
namespace {

using test::AutomationClient;
using Json = nlohmann::ordered_json;
using process::anonymousKiB;
using process::pssKiB;

int openDescriptors(qint64 pid) { return static_cast<int>(QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size()); }

// PSS falls when other programs map the same libraries; anonymous memory is each process's own.
struct Sample {
    qint64 appPss = 0;
    qint64 treePss = 0;
    qint64 appAnon = 0;
    qint64 treeAnon = 0;
    int processes = 0;
    int descriptors = 0;
    int jobsDone = 0;
};

class Soak : public test::LauncherFixture {
protected:
    Sample sample(qint64 pid, int jobsDone)
    {
        Sample s;
        s.appPss = pssKiB(pid);
        s.appAnon = anonymousKiB(pid);
        const std::vector<qint64> tree = process::processTree(pid, 0);
        s.processes = static_cast<int>(tree.size());
        for (const qint64 p : tree) {
            s.treePss += pssKiB(p);
            s.treeAnon += anonymousKiB(p);
        }
        s.descriptors = openDescriptors(pid);
        s.jobsDone = jobsDone;
        return s;
    }

    // Lines of the node's crash files.
    // The crash log's records (each starts "[time] ERROR: "), counted by the first words of their message.
    std::map<QString, int> crashRecords()
    {
        std::map<QString, int> kinds;
        static const QRegularExpression header(QStringLiteral("^\\[[^\\]]*\\] ERROR: (.{0,48})"), QRegularExpression::MultilineOption);
        QDirIterator files(home.path(), {QStringLiteral("*_crash.log")}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile f(files.next());
            if (!f.open(QIODevice::ReadOnly))
                continue;
            for (auto it = header.globalMatch(QString::fromUtf8(f.readAll())); it.hasNext();)
                ++kinds[it.next().captured(1)];
        }
        return kinds;
    }
};

TEST_F(Soak, JobsOfEveryKindUnderFaults)
{
    const int minutes = qEnvironmentVariableIntValue("QUENLO_SOAK_MINUTES") > 0 ? qEnvironmentVariableIntValue("QUENLO_SOAK_MINUTES") : 30;
    startApp();
    signInThroughTheScreens();
    stopApp();
    QProcessEnvironment passphrase;
    passphrase.insert(QStringLiteral("QUENLO_SESSION_PASSPHRASE"), QStringLiteral("soak passphrase"));
    const QString sessionFile = home.path() + QStringLiteral("/node.session");
    const auto [exported, exportOutput] = runLauncher({QStringLiteral("--export-session"), sessionFile}, passphrase);
    ASSERT_EQ(exported, 0) << exportOutput.toStdString();

    QProcess node;
    QByteArray out;
    QProcessEnvironment nodeEnv = passphrase;
    for (const QString& pair : qEnvironmentVariable("QUENLO_SOAK_NODE_ENV").split(u';', Qt::SkipEmptyParts))
        if (const qsizetype eq = pair.indexOf(u'='); eq > 0)
            nodeEnv.insert(pair.left(eq), pair.mid(eq + 1));
    const bool killAtEnd = qEnvironmentVariable("QUENLO_SOAK_END") == QStringLiteral("kill");
    startHeadless(node, out, sessionFile, nodeEnv);
    if (HasFatalFailure())
        return;
    const qint64 pid = node.processId();

    const std::string web = "http://127.0.0.1:18083";
    std::mt19937 random(20261216);
    const auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(random) < p; };
    int jobsSent = 0;
    std::vector<qint64> sentAt; // by job number
    int faults = 0;
    std::map<std::string, int> faultCounts;
    // When the channel was made to go down (closed or refused), for telling a lost result from one
    // that went out while there was no channel.
    std::vector<qint64> channelFaultsAt;
    QElapsedTimer clock;
    clock.start();
    std::optional<Sample> first;
    qint64 refuseUntil = -1;
    qint64 restFaultUntil = -1;
    std::vector<std::pair<qint64, Sample>> trend; // every five minutes
    qint64 nextTrend = 0;
    // Quiet samples: no job sent and no fault for 45 s first, so no job window is open and what is
    // left is what the node keeps. At minute 3 (warmed up), then every ten minutes.
    std::vector<std::pair<qint64, Sample>> quiet;
    qint64 nextQuiet = 3 * 60 * 1000;

    const auto jobsDone = [&] { return static_cast<int>(out.count(" result sent")); };
    const qint64 deadline = qint64(minutes) * 60 * 1000;
    while (clock.elapsed() < deadline) {
        AutomationClient::eventually([] { return false; }, 2000); // the pace of the run: a job every ~2 s
        const qint64 now = clock.elapsed();
        if (!first && jobsDone() >= 5)
            first = sample(pid, jobsDone());
        if (now >= nextTrend) {
            trend.push_back({now / 60000, sample(pid, jobsDone())});
            nextTrend += 5 * 60 * 1000;
        }
        if (now >= nextQuiet && now + 60000 < deadline) {
            localnet->control("POST", QStringLiteral("/_control/ws/refuse"), {{"on", false}});
            localnet->control("DELETE", QStringLiteral("/_control/faults"));
            refuseUntil = restFaultUntil = -1;
            AutomationClient::eventually([] { return false; }, 45000);
            quiet.push_back({clock.elapsed() / 60000, sample(pid, jobsDone())});
            nextQuiet = clock.elapsed() + 10 * 60 * 1000;
            continue;
        }
        if (refuseUntil >= 0 && now > refuseUntil) {
            localnet->control("POST", QStringLiteral("/_control/ws/refuse"), {{"on", false}});
            refuseUntil = -1;
        }
        if (restFaultUntil >= 0 && now > restFaultUntil) {
            localnet->control("DELETE", QStringLiteral("/_control/faults"));
            restFaultUntil = -1;
        }

        const std::string id = "soak-" + std::to_string(jobsSent);
        Json job;
        switch (std::uniform_int_distribution<int>(0, 4)(random)) {
        case 0:
            job = {{"type", "TWITTER_PROFILE"}, {"url", web + "/ada_quenlo?posts=12&shown=12"}, {"post_count", 5}};
            break;
        case 1:
            job = {{"type", "TWITTER_POST"}, {"url", web + "/ada_quenlo/status/77?replies=3"}, {"replies_count", 5}};
            break;
        case 2:
            job = {{"type", "TWITTER_FOLLOW_LIST"}, {"url", web + "/ada_quenlo/following?cells=20"}};
            break;
        case 3:
            job = {{"type", "HTML"}, {"url", web + "/plain"}};
            break;
        default:
            job = {{"type", "HTML"}, {"url", web + "/trickle?ms=" + std::to_string(std::uniform_int_distribution<int>(500, 8000)(random))}};
            break;
        }
        job["job_id"] = id;
        localnet->control("POST", QStringLiteral("/_control/ws/job"), {{"job", job}, {"reward", 0.25}});
        sentAt.push_back(now);
        ++jobsSent;

        if (!chance(0.08))
            continue;
        ++faults;
        switch (std::uniform_int_distribution<int>(0, 5)(random)) {
        case 0:
            ++faultCounts["channel closed"];
            channelFaultsAt.push_back(now);
            localnet->control("POST", QStringLiteral("/_control/ws/close"));
            break;
        case 1:
            ++faultCounts["channel refused for 8 s"];
            channelFaultsAt.push_back(now);
            localnet->control("POST", QStringLiteral("/_control/ws/refuse"), {{"on", true}});
            localnet->control("POST", QStringLiteral("/_control/ws/close"));
            refuseUntil = now + 8000;
            break;
        case 2: {
            ++faultCounts["garbage frame"];
            std::string garbage;
            for (int i = std::uniform_int_distribution<int>(1, 200)(random); i > 0; --i)
                garbage.push_back(static_cast<char>(std::uniform_int_distribution<int>(32, 126)(random)));
            localnet->control("POST", QStringLiteral("/_control/ws/send"), {{"text", garbage}});
            break;
        }
        case 3:
            ++faultCounts["job with wrong types"];
            localnet->control("POST", QStringLiteral("/_control/ws/send"),
                              {{"text", Json{{"function", "TWITTER_SCRAPE"}, {"type", 7}, {"url", nullptr}, {"job_id", 12}, {"post_count", "ten"}}.dump()}});
            break;
        case 4:
            ++faultCounts["REST 500 for 10 s"];
            for (const char* path : {"/api/node/user/data", "/api/node/user/uptime", "/api/node/user/reward-history/chart"})
                localnet->control("POST", QStringLiteral("/_control/faults"), {{"path", path}, {"status", 500}, {"body", "{\"message\":\"soak\"}"}});
            restFaultUntil = now + 10000;
            break;
        default:
            ++faultCounts["REST stall for 10 s"];
            for (const char* path : {"/api/node/user/data", "/api/node/user/uptime"})
                localnet->control("POST", QStringLiteral("/_control/faults"), {{"path", path}, {"stall", true}});
            restFaultUntil = now + 10000;
            break;
        }
    }
    localnet->control("POST", QStringLiteral("/_control/ws/refuse"), {{"on", false}});
    localnet->control("DELETE", QStringLiteral("/_control/faults"));
    // Let the jobs in flight finish.
    AutomationClient::eventually([&] { return registered() == 1; }, 30000);
    AutomationClient::eventually([] { return false; }, 60000);
    const Sample last = sample(pid, jobsDone());

    // What the node says it sent, against what localnet received.
    std::set<std::string> arrived;
    for (const Json& frame : received("TWITTER_SCRAPE_RESULT"))
        if (frame.contains("job_id") && frame["job_id"].is_string())
            arrived.insert(frame["job_id"].get<std::string>());
    std::set<std::string> received_;
    std::map<std::string, qint64> sentLine;
    static const QRegularExpression jobLine(QStringLiteral("^job (\\S+) (received|result sent)"), QRegularExpression::MultilineOption);
    for (auto it = jobLine.globalMatch(QString::fromUtf8(out)); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(2) == QStringLiteral("received"))
            received_.insert(m.captured(1).toStdString());
        else
            sentLine[m.captured(1).toStdString()] = 0;
    }
    int lostNearAChannelFault = 0;
    int lostWhileUp = 0;
    std::vector<std::string> lost;
    for (const auto& [id, unused] : sentLine) {
        if (arrived.contains(id))
            continue;
        lost.push_back(id);
    }
    // A result that went out while the channel was down (a close or refusal in the job's lifetime,
    // which is at most the scraper's longest wait) is not counted against the node.
    for (const std::string& id : lost) {
        const qint64 jobAt = sentAt.at(std::stoul(id.substr(5)));
        const bool nearFault = std::any_of(channelFaultsAt.begin(), channelFaultsAt.end(),
                                           [&](qint64 at) { return at >= jobAt - 2000 && at <= jobAt + 70000; });
        (nearFault ? lostNearAChannelFault : lostWhileUp)++;
    }
    const int registrations = static_cast<int>(received("").size());

    if (killAtEnd)
        node.kill();
    else
        node.terminate();
    node.waitForFinished(10000);

    const Sample start = first.value_or(Sample{});
    std::printf("\nsoak: %d min, %d jobs sent, %d faults injected\n", minutes, jobsSent, faults);
    for (const auto& [name, count] : faultCounts)
        std::printf("  %-26s %d\n", name.c_str(), count);
    std::printf("jobs received by the node        %zu\n", received_.size());
    std::printf("results sent by the node         %zu\n", sentLine.size());
    std::printf("results received by localnet     %zu\n", arrived.size());
    std::printf("results lost around a channel fault %d\n", lostNearAChannelFault);
    std::printf("results lost while the channel was up %d\n", lostWhileUp);
    std::printf("registrations (1 + reconnections) %d\n", registrations);
    const std::map<QString, int> crashes = crashRecords();
    int crashCount = 0;
    for (const auto& [kind, count] : crashes)
        crashCount += count;
    std::printf("crash records                    %d\n", crashCount);
    for (const auto& [kind, count] : crashes)
        std::printf("  %5d  %s\n", count, qPrintable(kind));
    std::printf("exit code after SIGTERM          %d\n", node.exitCode());
    std::printf("                      %12s %12s\n", "start", "end");
    std::printf("jobs done             %12d %12d\n", start.jobsDone, last.jobsDone);
    std::printf("app PSS (MiB)         %12.1f %12.1f\n", start.appPss / 1024.0, last.appPss / 1024.0);
    std::printf("tree PSS (MiB)        %12.1f %12.1f\n", start.treePss / 1024.0, last.treePss / 1024.0);
    std::printf("app anonymous (MiB)   %12.1f %12.1f\n", start.appAnon / 1024.0, last.appAnon / 1024.0);
    std::printf("tree anonymous (MiB)  %12.1f %12.1f\n", start.treeAnon / 1024.0, last.treeAnon / 1024.0);
    std::printf("processes             %12d %12d\n", start.processes, last.processes);
    std::printf("open descriptors      %12d %12d\n", start.descriptors, last.descriptors);
    const auto table = [](const std::vector<std::pair<qint64, Sample>>& rows) {
        std::printf("minute  jobs done  app PSS  tree PSS  app anon  tree anon  processes  descriptors\n");
        for (const auto& [minute, t] : rows)
            std::printf("%6lld %10d %8.1f %9.1f %9.1f %10.1f %10d %12d\n", static_cast<long long>(minute), t.jobsDone, t.appPss / 1024.0,
                        t.treePss / 1024.0, t.appAnon / 1024.0, t.treeAnon / 1024.0, t.processes, t.descriptors);
    };
    const auto growth = [](const char* what, const Sample& from, const Sample& to) {
        const double perThousand = 1000.0 / (to.jobsDone - from.jobsDone);
        std::printf("%s per 1,000 jobs: app PSS %+.1f MiB, tree PSS %+.1f MiB, app anonymous %+.1f MiB, tree anonymous %+.1f MiB, "
                    "descriptors %+.1f\n",
                    what, (to.appPss - from.appPss) / 1024.0 * perThousand, (to.treePss - from.treePss) / 1024.0 * perThousand,
                    (to.appAnon - from.appAnon) / 1024.0 * perThousand, (to.treeAnon - from.treeAnon) / 1024.0 * perThousand,
                    (to.descriptors - from.descriptors) * perThousand);
    };
    table(trend);
    quiet.push_back({clock.elapsed() / 60000, last});
    std::printf("quiet samples (45 s or more without jobs or faults):\n");
    table(quiet);
    if (quiet.size() > 1 && last.jobsDone > quiet.front().second.jobsDone)
        growth("quiet growth", quiet.front().second, last);
    if (last.jobsDone > start.jobsDone)
        growth("growth", start, last);
    for (const std::string& id : lost)
        std::printf("lost: %s\n", id.c_str());
    EXPECT_EQ(lostWhileUp, 0);
    if (!killAtEnd) {
        EXPECT_EQ(node.exitCode(), 0);
    }
}

} // namespace
} // namespace qn
