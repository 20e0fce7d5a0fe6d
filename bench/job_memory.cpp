// Memory over many jobs: the page scraper runs jobs of every kind on localnet's X pages with the
// X session's profile (as the node does), several windows at once and its fixed waits shortened,
// and this process and its engine processes are sampled at quiet moments (no job window open, the
// freed memory handed back). Prints the samples and the growth per 1,000 jobs after the first 500
// for the app process and for the whole tree (localnet left out), as proportional set size (PSS) and
// as anonymous memory. PSS falls when other programs map the same libraries (a build, tests); the
// anonymous memory shows the processes' own growth whatever else runs.
//
//   bench_job_memory [--jobs 10000] [--windows 4] [--hurry 10] [--every 500] [--experiment NAME] [--html-bytes N]
//   --html-bytes N   every job an HTML job on a page of N bytes (localnet's /plain?bytes=N): big pages
//
// Experiments change one thing of the job profile at a time:
//   none             as the node runs (one job profile; a closed window's page kept for the next window)
//   new-pages        a new page for every window (the engine keeps a little of every page it ends)
//   renew-500        the job profiles started afresh every 500 jobs
//   renew-100        the job profiles started afresh every 100 jobs
//   no-cache         no HTTP cache
//   memory-cache     the HTTP cache in memory, at most 8 MB
//   clear-every-100  the HTTP cache and the visited links cleared after every 100 jobs
//   (these three keep one job profile, whose settings they change, for the whole run)
//   renderers-2      at most two renderer processes (a Chromium switch)
//   low-end          Chromium's low-end-device mode (a Chromium switch)
//   other-sites      page jobs of a site that is not X's: they run in the profile that keeps
//                    nothing, made afresh whenever none of its windows is open (with --windows 1,
//                    one profile per job), and their pages are never kept
#include "fakes.h"
#include "memory_store.h"
#include "bench_localnet.h"
#include "core/platform/process_readings.h"
#include "run_job.h"

#include "core/async/clock.h"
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
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineProfile>

#include <QCoroTask>

#include <unistd.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <cstdio>
#include <map>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The system clock with every wait shortened `factor` times: the jobs' fixed waits (seconds
// before the script, between polls, before a window closes) pass quickly, the pages load as fast
// as they do.
class HurriedClock final : public qn::Clock {
public:
    explicit HurriedClock(int factor)
        : m_factor(std::max(1, factor))
    {
    }
    [[nodiscard]] QDateTime now() const override { return m_system.now(); }
    [[nodiscard]] qint64 steadyMs() const override { return m_system.steadyMs(); }
    [[nodiscard]] QCoro::Task<> sleep(std::chrono::milliseconds duration) override { return m_system.sleep(duration / m_factor); }
    [[nodiscard]] qn::TimerHandle periodic(std::chrono::milliseconds interval, std::function<void()> tick) override
    {
        return m_system.periodic(std::max(interval / m_factor, 1ms), std::move(tick));
    }

private:
    qn::SystemClock m_system;
    int m_factor;
};

struct Sample {
    int jobs = 0;
    qint64 appKiB = 0; // proportional set size
    qint64 treeKiB = 0;
    qint64 appAnonKiB = 0; // anonymous memory
    qint64 treeAnonKiB = 0;
    qint64 appHeapKiB = 0; // what this process's allocator hands out now (glibc's count)
    qn::process::AnonymousByKind appAnon;
    int processes = 0;
    double minutes = 0;
};

Sample sample(qint64 self, qint64 excluded, int jobs, double minutes)
{
    Sample s;
    s.jobs = jobs;
    s.minutes = minutes;
    s.appKiB = qn::process::pssKiB(self);
    s.appAnonKiB = qn::process::anonymousKiB(self);
    s.appAnon = qn::process::anonymousByKind(self);
#ifdef __GLIBC__
    const struct mallinfo2 heap = ::mallinfo2();
    s.appHeapKiB = static_cast<qint64>((heap.uordblks + heap.hblkhd) / 1024);
#endif
    for (const qint64 pid : qn::process::processTree(self, excluded)) {
        s.treeKiB += qn::process::pssKiB(pid);
        s.treeAnonKiB += qn::process::anonymousKiB(pid);
        ++s.processes;
    }
    return s;
}

void pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Least-squares slope of the samples' memory against their jobs, per 1,000 jobs.
double slopePerThousand(const std::vector<Sample>& samples, qint64 Sample::*field)
{
    if (samples.size() < 2)
        return 0;
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const Sample& s : samples) {
        const double x = s.jobs / 1000.0, y = (s.*field) / 1024.0;
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    const double n = static_cast<double>(samples.size());
    return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

QString option(const QStringList& args, const QString& name, const QString& fallback)
{
    const qsizetype i = args.indexOf(name);
    return i > 0 && i + 1 < args.size() ? args[i + 1] : fallback;
}

} // namespace

int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const int totalJobs = option(args, QStringLiteral("--jobs"), QStringLiteral("10000")).toInt();
    const int windows = std::clamp(option(args, QStringLiteral("--windows"), QStringLiteral("4")).toInt(), 1, 8);
    const int hurry = option(args, QStringLiteral("--hurry"), QStringLiteral("10")).toInt();
    const int every = std::max(100, option(args, QStringLiteral("--every"), QStringLiteral("500")).toInt());
    const QString experiment = option(args, QStringLiteral("--experiment"), QStringLiteral("none"));
    // Every job an HTML job on a page of this many bytes (0: jobs of every kind on small pages).
    const qint64 htmlBytes = option(args, QStringLiteral("--html-bytes"), QStringLiteral("0")).toLongLong();
    const QStringList known{QStringLiteral("none"),         QStringLiteral("new-pages"),    QStringLiteral("renew-500"),    QStringLiteral("renew-100"),
                            QStringLiteral("no-cache"),     QStringLiteral("memory-cache"), QStringLiteral("clear-every-100"),
                            QStringLiteral("renderers-2"),  QStringLiteral("low-end"),      QStringLiteral("other-sites")};
    // The experiments that change the job profile keep it for the whole run.
    const bool changesProfile = QStringList{QStringLiteral("no-cache"), QStringLiteral("memory-cache"), QStringLiteral("clear-every-100")}.contains(experiment);
    if (!known.contains(experiment)) {
        std::fprintf(stderr, "unknown experiment %s; one of: %s\n", qPrintable(experiment), qPrintable(known.join(u' ')));
        return 2;
    }

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (experiment == QStringLiteral("renderers-2"))
        flags += " --renderer-process-limit=2";
    if (experiment == QStringLiteral("low-end"))
        flags += " --enable-low-end-device-mode";
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
    qn::webEngine::prepare();
    QApplication app(argc, argv);
    qn::Clock::install(std::make_shared<HurriedClock>(hurry));

    QProcess localnet;
    const QString origin = qn::bench::startLocalnet(localnet);
    if (origin.isEmpty())
        return 1;

    // As in the local profile: localnet's X pages are the one private address the job pages (and
    // the engine's connections) may reach.
    const qn::AddressPolicy policy(QStringList{QUrl(origin).authority()});
    qn::EgressGuard::instance().setPolicy(policy);
    qn::BrowserProfiles::instance().setPolicy(policy);

    QTemporaryDir dir;
    qn::Platform::registerPaths(std::make_shared<qn::test::FakePaths>(dir.path()));
    const QString folder = qn::getUserDataFolderPath();
    if (!qn::bench::signInToX(origin, folder)) {
        std::fputs("the sign-in on localnet's X pages failed\n", stderr);
        return 1;
    }
    std::shared_ptr<QWebEngineProfile> profile;
    if (changesProfile)
        profile = qn::BrowserProfiles::instance().kept(folder);
    if (experiment == QStringLiteral("no-cache"))
        profile->setHttpCacheType(QWebEngineProfile::NoCache);
    if (experiment == QStringLiteral("memory-cache")) {
        profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        profile->setHttpCacheMaximumSize(8 * 1024 * 1024);
    }

    auto windowService = std::make_shared<qn::QtWebViewWindowService>(policy);
    // Other sites: localnet's pages are not X's, so the page jobs on them run outside the X session.
    const bool otherSites = experiment == QStringLiteral("other-sites");
    const qn::XWeb x = otherSites ? qn::XWeb(QUrl(QStringLiteral("https://x.invalid"))) : qn::XWeb(QUrl(origin));
    qn::DesktopScrapService service(std::make_shared<qn::test::MemoryStore>(), windowService, policy, x);
    service.setWindowLimit(windows);
    windowService->setPageReuse(experiment != QStringLiteral("new-pages"));
    if (experiment == QStringLiteral("renew-500"))
        service.setProfileRenewal(500);
    if (experiment == QStringLiteral("renew-100"))
        service.setProfileRenewal(100);

    std::printf("bench_job_memory: %d jobs, %d windows, waits shortened %d times, experiment %s%s\n", totalJobs, windows, hurry, qPrintable(experiment),
                htmlBytes > 0 ? qPrintable(QStringLiteral(", HTML jobs on pages of %1 bytes").arg(htmlBytes)) : "");
    std::printf("   jobs  minutes  app PSS MiB  tree PSS MiB  app anon MiB  tree anon MiB  processes  app heap MiB\n");
    std::fflush(stdout);
    const qint64 self = ::getpid();
    QElapsedTimer wall;
    wall.start();
    int started = 0;
    int results = 0;
    int failures = 0;
    std::map<QString, int> reasons;
    std::vector<Sample> samples;
    const auto quietSample = [&] {
        while (service.runningJobs() > 0 || service.waitingJobs() > 0)
            pause(100);
        pause(4000); // the windows' pages let go, the freed memory handed back
        // The last windows' buffers (a few MiB each) go at their own pace: the lowest of a few
        // readings a second apart is what the process keeps.
        Sample lowest = sample(self, localnet.processId(), started, wall.elapsed() / 60000.0);
        for (int reading = 1; reading < 5; ++reading) {
            pause(1000);
            Sample next = sample(self, localnet.processId(), started, wall.elapsed() / 60000.0);
            if (next.appAnonKiB < lowest.appAnonKiB)
                lowest = next;
        }
        samples.push_back(lowest);
        const Sample& s = samples.back();
        std::printf("%7d %8.1f %12.1f %13.1f %12.1f %13.1f %10d %13.1f\n", s.jobs, s.minutes, s.appKiB / 1024.0, s.treeKiB / 1024.0,
                    s.appAnonKiB / 1024.0, s.treeAnonKiB / 1024.0, s.processes, s.appHeapKiB / 1024.0);
        std::printf("          app anon by mapping, MiB: main heap %.1f, no file %.1f, files' copies %.1f, other %.1f\n", s.appAnon.heap / 1024.0,
                    s.appAnon.unnamed / 1024.0, s.appAnon.files / 1024.0, s.appAnon.other / 1024.0);
        std::fflush(stdout);
    };
    quietSample();
    while (started < totalJobs) {
        // Keep the windows busy and a few jobs waiting their turn.
        while (service.runningJobs() + service.waitingJobs() < windows + 2 && started < totalJobs) {
            qn::ScrapJob job;
            job.jobId = QStringLiteral("memory-%1").arg(started);
            job.receivedAt = QDateTime::currentDateTimeUtc();
            job.limit = 5;
            job.baseWaitSeconds = 10;
            // Each job its own address, as jobs name different accounts and posts.
            switch (htmlBytes > 0 || otherSites ? 3 : started % 4) {
            case 0:
                job.type = QStringLiteral("TWITTER_PROFILE");
                job.url = origin + QStringLiteral("/user%1?posts=12&shown=12").arg(started);
                break;
            case 1:
                job.type = QStringLiteral("TWITTER_POST");
                job.url = origin + QStringLiteral("/user%1/status/%1?replies=3").arg(started);
                break;
            case 2:
                job.type = QStringLiteral("TWITTER_FOLLOW_LIST");
                job.url = origin + QStringLiteral("/user%1/following?cells=20").arg(started);
                break;
            default:
                job.type = QStringLiteral("HTML");
                job.url = origin + QStringLiteral("/plain?n=%1").arg(started) + (htmlBytes > 0 ? QStringLiteral("&bytes=%1").arg(htmlBytes) : QString());
                break;
            }
            qn::test::startJob(service, job, [&](const qn::JobOutcome& outcome) {
                if (outcome) {
                    ++results;
                    return;
                }
                ++failures;
                ++reasons[outcome.error().reason.left(60)];
            });
            ++started;
            if (experiment == QStringLiteral("clear-every-100") && started % 100 == 0) {
                while (service.runningJobs() > 0 || service.waitingJobs() > 0)
                    pause(100);
                profile->clearHttpCache();
                profile->clearAllVisitedLinks();
            }
            if (started % every == 0)
                quietSample();
        }
        pause(50);
    }
    while (service.runningJobs() > 0 || service.waitingJobs() > 0)
        pause(100);
    if (samples.back().jobs != started)
        quietSample();

    std::vector<Sample> afterWarmUp;
    for (const Sample& s : samples)
        if (s.jobs >= 500)
            afterWarmUp.push_back(s);
    std::printf("results %d, failures %d, in %.1f min; the job profiles were started afresh %d times\n", results, failures, wall.elapsed() / 60000.0,
                service.profileRenewals());
    for (const auto& [reason, count] : reasons)
        std::printf("  %5d  %s\n", count, qPrintable(reason));
    std::printf("profiles that keep nothing made: %d; pages made: %d\n", windowService->freshProfiles(), windowService->pagesMade());
    std::printf("growth per 1,000 jobs after the first 500 (least squares over %zu samples): app PSS %+.2f MiB, tree PSS %+.2f MiB, "
                "app anonymous %+.2f MiB, tree anonymous %+.2f MiB, app heap in use %+.2f MiB\n",
                afterWarmUp.size(), slopePerThousand(afterWarmUp, &Sample::appKiB), slopePerThousand(afterWarmUp, &Sample::treeKiB),
                slopePerThousand(afterWarmUp, &Sample::appAnonKiB), slopePerThousand(afterWarmUp, &Sample::treeAnonKiB),
                slopePerThousand(afterWarmUp, &Sample::appHeapKiB));
    windowService.reset();
    localnet.terminate();
    localnet.waitForFinished(5000);
    return 0;
}
