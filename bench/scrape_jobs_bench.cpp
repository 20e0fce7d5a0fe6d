// Wall time and peak memory of jobs run by the page scraper in the real web engine. Memory is the
// proportional set size of this process and every engine process under it (localnet left out),
// sampled every 100 ms. A sample costs tens of milliseconds on the event loop's thread while a
// renderer holds a big page (and takes that renderer's memory lock meanwhile): the side-by-side
// bench times runs that take no samples and reads the memory from runs of their own.
//   bench_scrape_jobs [concurrent=5]
//       profile jobs on localnet's X pages (signed in to them): one alone, then `concurrent` at
//       once, with the records each job returned; a round whose jobs returned nothing is an error
//   bench_scrape_jobs --jobs N --type profile|html --url URL [--windows W] [--memory yes|no]
//       N jobs at once on URL (no localnet), at most W windows at a time (the node's default when
//       not given), then one line "RESULT {json}" with the figures, for bench/side_by_side.sh;
//       with --memory no the memory is not sampled (its figures are null): a timed run
#include "fakes.h"
#include "memory_store.h"
#include "bench_localnet.h"
#include "core/platform/process_readings.h"
#include "run_job.h"

#include "core/network/egress_guard.h"
#include "core/platform/browser_profiles.h"
#include "core/platform/platform.h"
#include "core/platform/qt_web_view_window.h"
#include "core/platform/web_engine.h"
#include "feature/node/scraper/desktop_scrap_service.h"
#include "feature/utils/desktop_webview_utils.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace {

using qn::process::processTree;
using qn::process::pssKiB;
using qn::process::treePssKiB;

// A job as the server sends it: at most 20 records, a second between scrolls.
qn::ScrapJob benchJob(const QString& type, const QString& url, int i)
{
    qn::ScrapJob job;
    job.type = type;
    job.url = url;
    // Numbered from 0 in each batch, so ids are distinct within a batch only.
    job.jobId = QStringLiteral("bench-%1").arg(i);
    job.limit = 20;
    job.scrollPauseTime = 1000;
    job.baseWaitSeconds = 20;
    job.receivedAt = QDateTime::currentDateTimeUtc();
    return job;
}

// The bench's pages are on this machine: the policy lets jobs reach exactly their host.
qn::AddressPolicy policyFor(const QString& url)
{
    const QUrl address(url);
    qn::AddressPolicy policy(QStringList{address.host() + QLatin1Char(':') + QString::number(address.port(80))});
    qn::EgressGuard::instance().setPolicy(policy); // the engine's connections reach it too
    // The guard and the profiles are process-wide, so this call does more than build a value.
    // Callers that ask twice for one URL just set the same policy again.
    qn::BrowserProfiles::instance().setPolicy(policy);
    return policy;
}

// Takes a copy, so sorting leaves the caller's order alone. {1, 2, 4} gives 2 and {1, 2, 4, 8}
// gives 3; with no values the answer is -1, which marks a run that delivered nothing.
double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const size_t m = values.size() / 2;
    return values.size() % 2 ? values[m] : (values[m - 1] + values[m]) / 2;
}

// N jobs of one type at once on one address, the figures as one JSON line.
int runOnce(int jobs, const QString& type, const QString& url, int windowLimit, bool sampleMemory)
{
    QTemporaryDir dir;
    qn::Platform::registerPaths(std::make_shared<qn::test::FakePaths>(dir.path()));
    auto windows = std::make_shared<qn::QtWebViewWindowService>(policyFor(url));
    // A profile job reads its page as X's (X jobs run on X's hosts only); an HTML job's page is any site's.
    const QUrl origin = QUrl(url).adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
    const qn::XWeb x = type == QStringLiteral("html") ? qn::XWeb::fromEnv() : qn::XWeb(origin);
    qn::DesktopScrapService service(std::make_shared<qn::test::MemoryStore>(), windows, policyFor(url), x);
    if (windowLimit > 0)
        service.setWindowLimit(windowLimit);
    const qint64 self = ::getpid();
    const qint64 idle = treePssKiB(self, -1);

    std::vector<double> jobSeconds;
    QJsonArray results; // records of a profile job, characters of an HTML job
    qint64 peak = 0;
    qint64 peakApp = 0;
    qint64 peakAnon = 0;
    qint64 peakFile = 0;
    int processesAtPeak = 0;
    QElapsedTimer wall;
    wall.start();
    for (int i = 0; i < jobs; ++i) {
        const qn::ScrapJob job = benchJob(type == QStringLiteral("html") ? QStringLiteral("HTML") : QStringLiteral("TWITTER_PROFILE"), url, i);
        qn::test::startJob(service, job, [&, type](const qn::JobOutcome& outcome) {
            if (!outcome)
                return;
            jobSeconds.push_back(wall.elapsed() / 1000.0);
            if (type == QStringLiteral("html"))
                results.append(outcome->text.size());
            else
                results.append(QJsonDocument::fromJson(outcome->text.toUtf8()).array().size());
        });
    }
    qint64 resultMs = -1;
    int mostAtOnce = 0;
    while (wall.elapsed() < 180000) {
        QEventLoop pace;
        QTimer::singleShot(100, &pace, &QEventLoop::quit);
        pace.exec();
        if (sampleMemory) {
            const std::vector<qint64> tree = processTree(self, -1);
            qint64 total = 0;
            for (const qint64 pid : tree)
                total += pssKiB(pid);
            if (total > peak) {
                peak = total;
                peakApp = pssKiB(self);
                processesAtPeak = static_cast<int>(tree.size());
                // What the peak is made of: the processes' own heaps, and their shares of the files
                // they map (libraries, which other programs mapping the same files take shares of).
                peakAnon = peakFile = 0;
                for (const qint64 pid : tree) {
                    peakAnon += qn::process::rollupKiB(pid, {"Pss_Anon"});
                    peakFile += qn::process::rollupKiB(pid, {"Pss_File", "Pss_Shmem"});
                }
            }
        }
        mostAtOnce = std::max(mostAtOnce, service.runningJobs());
        if (static_cast<int>(jobSeconds.size()) == jobs && resultMs < 0)
            resultMs = wall.elapsed();
        if (resultMs >= 0 && wall.elapsed() > resultMs + 5500)
            break;
    }
    QJsonObject out{{QStringLiteral("jobs"), jobs},
                    {QStringLiteral("mostWindowsAtOnce"), mostAtOnce},
                    {QStringLiteral("rendererEstimateMiB"), static_cast<double>(service.budget().estimateKiB()) / 1024.0},
                    {QStringLiteral("type"), type},
                    {QStringLiteral("windowLimit"), windowLimit},
                    {QStringLiteral("delivered"), static_cast<int>(jobSeconds.size())},
                    {QStringLiteral("jobWallMedian"), median(jobSeconds)},
                    {QStringLiteral("allResults"), resultMs / 1000.0},
                    {QStringLiteral("totalWall"), wall.elapsed() / 1000.0},
                    {QStringLiteral("memorySampled"), sampleMemory},
                    {QStringLiteral("idlePssMiB"), idle / 1024.0},
                    {QStringLiteral("peakPssMiB"), sampleMemory ? QJsonValue(peak / 1024.0) : QJsonValue()},
                    {QStringLiteral("appPssAtPeakMiB"), sampleMemory ? QJsonValue(peakApp / 1024.0) : QJsonValue()},
                    {QStringLiteral("anonPssAtPeakMiB"), sampleMemory ? QJsonValue(peakAnon / 1024.0) : QJsonValue()},
                    {QStringLiteral("filePssAtPeakMiB"), sampleMemory ? QJsonValue(peakFile / 1024.0) : QJsonValue()},
                    {QStringLiteral("processesAtPeak"), processesAtPeak},
                    {QStringLiteral("results"), results}};
    std::printf("RESULT %s\n", QJsonDocument(out).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
    windows.reset();
    // A job that returned nothing did not do the work: its row is no figure.
    const bool empty = std::any_of(results.begin(), results.end(), [](const QJsonValue& v) { return v.toInt() <= 0; });
    if (empty)
        std::fputs("error: a job returned no records (or an empty page)\n", stderr);
    return static_cast<int>(jobSeconds.size()) == jobs && !empty ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qn::webEngine::prepare();
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--jobs")); at > 0) {
        const auto option = [&](const QString& name, const QString& fallback) {
            const qsizetype i = args.indexOf(name);
            return i > 0 && i + 1 < args.size() ? args[i + 1] : fallback;
        };
        const int jobs = at + 1 < args.size() ? std::max(1, args[at + 1].toInt()) : 1;
        const QString type = option(QStringLiteral("--type"), QStringLiteral("profile"));
        const QString url = option(QStringLiteral("--url"), QString());
        const QString memory = option(QStringLiteral("--memory"), QStringLiteral("yes"));
        if (url.isEmpty() || (type != QStringLiteral("profile") && type != QStringLiteral("html"))
            || (memory != QStringLiteral("yes") && memory != QStringLiteral("no"))) {
            std::fputs("usage: bench_scrape_jobs --jobs N --type profile|html --url URL [--windows W] [--memory yes|no]\n", stderr);
            return 2;
        }
        return runOnce(jobs, type, url, option(QStringLiteral("--windows"), QStringLiteral("0")).toInt(), memory == QStringLiteral("yes"));
    }
    const int concurrent = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    QProcess localnet;
    const QString origin = qn::bench::startLocalnet(localnet);
    if (origin.isEmpty())
        return 1;

    QTemporaryDir dir;
    qn::Platform::registerPaths(std::make_shared<qn::test::FakePaths>(dir.path()));
    const qn::AddressPolicy policy = policyFor(origin);
    // localnet's X shows its profiles only to a browser signed in to it, as X does.
    if (!qn::bench::signInToX(origin, qn::getUserDataFolderPath())) {
        std::fputs("the sign-in on localnet's X pages failed\n", stderr);
        return 1;
    }
    auto windows = std::make_shared<qn::QtWebViewWindowService>(policy);
    qn::DesktopScrapService service(std::make_shared<qn::test::MemoryStore>(), windows, policy, qn::XWeb(QUrl(origin)));

    const qint64 self = ::getpid();
    const qint64 idle = treePssKiB(self, localnet.processId());
    std::printf("engine idle (no window yet): PSS %.1f MiB\n", idle / 1024.0);

    bool allRecords = true;
    const auto run = [&](int jobs) {
        int delivered = 0;
        std::vector<qsizetype> records;
        qint64 peak = 0;
        QElapsedTimer wall;
        wall.start();
        for (int i = 0; i < jobs; ++i) {
            const qn::ScrapJob job = benchJob(QStringLiteral("TWITTER_PROFILE"), origin + QStringLiteral("/user%1?posts=30").arg(i), i);
            qn::test::startJob(service, job, [&](const qn::JobOutcome& outcome) {
                if (!outcome)
                    return;
                ++delivered;
                records.push_back(QJsonDocument::fromJson(outcome->text.toUtf8()).array().size());
            });
        }
        qint64 resultMs = -1;
        // Until every window is closed again (five seconds after its result).
        while (wall.elapsed() < 120000) {
            QEventLoop pace;
            QTimer::singleShot(100, &pace, &QEventLoop::quit);
            pace.exec();
            peak = std::max(peak, treePssKiB(self, localnet.processId()));
            if (delivered == jobs && resultMs < 0)
                resultMs = wall.elapsed();
            if (resultMs >= 0 && wall.elapsed() > resultMs + 5500)
                break;
        }
        QStringList counts;
        for (const qsizetype n : records)
            counts << QString::number(n);
        std::printf("%d profile job(s) at once: all results after %.2f s, windows closed after %.2f s, peak PSS %.1f MiB (%d delivered; "
                    "records per job: %s)\n",
                    jobs, resultMs / 1000.0, wall.elapsed() / 1000.0, peak / 1024.0, delivered, qPrintable(counts.join(QStringLiteral(", "))));
        // A job that read no records scraped something else than a profile (a login page): no figure.
        if (delivered != jobs || std::any_of(records.begin(), records.end(), [](qsizetype n) { return n <= 0; })) {
            std::fputs("error: a job returned no records, or none at all: the figures above are not those of profile jobs\n", stderr);
            allRecords = false;
        }
    };
    run(1);
    run(concurrent);
    windows.reset();
    localnet.terminate();
    localnet.waitForFinished(5000);
    return allRecords ? 0 : 1;
}
