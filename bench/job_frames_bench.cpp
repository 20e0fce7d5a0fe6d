// How many job and job-complete frames per second the node worker's handler takes: each frame is
// decoded and dispatched on the event loop, with the scrape-log writes it makes. Prints figures.
//   bench_job_frames [frames=2000]
#include "fakes.h"
#include "home_fakes.h"

#include "core/platform/platform.h"
#include "core/platform/secure_key_value_store.h"
#include "core/async/spawn.h"
#include "core/storage/secure_storage.h"
#include "feature/app/data/auth_local_data_source.h"
#include "feature/node/home_controller.h"
#include "memory_store.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Turns the event loop until done() holds, testing it between passes of about 10 ms at most. There
// is no time limit, so the condition must be one the pending work is sure to reach.
void runUntil(const std::function<bool()>& done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

void report(const char* what, int frames, qint64 ns)
{
    // For example, 2000 frames in 500,000,000 ns are 0.5 s, printed as 500.0 ms, 4000 frames/s and
    // 250.0 us/frame.
    const double seconds = static_cast<double>(ns) / 1e9;
    std::printf("%-22s %6d frames in %8.1f ms  = %9.0f frames/s  (%.1f us/frame)\n", what, frames, seconds * 1000, frames / seconds,
                seconds * 1e6 / frames);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;

    QTemporaryDir dir;
    qn::Platform::registerPaths(std::make_shared<qn::test::FakePaths>(dir.path()));
    auto store = std::make_shared<qn::test::MemoryStore>();
    qn::SecureStorage storage(store);
    qn::AuthLocalDataSource authLocal(storage);
    qn::test::FakeHomeRepository repository;
    qn::UserDataEntity user;
    user.userPrincipalId = QStringLiteral("em77e-bvlzu-aq");
    repository.userData = user;
    qn::test::FakeScrapService scraper;
    qn::HomeController controller(repository, scraper, authLocal, QStringLiteral("ws://127.0.0.1:1"));

    std::printf("node worker frame handling, %d frames each (log files in a temporary folder)\n", frames);

    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < frames; ++i) {
        const QString frame = QStringLiteral(R"({"function":"TWITTER_SCRAPE","type":"TWITTER_PROFILE","url":"http://127.0.0.1:18083/p%1","job_id":"job-%1","post_count":20,"scrollPauseTime":1500})")
                                  .arg(i);
        qn::spawn(controller.onFrame(frame));
    }
    runUntil([&] { return static_cast<int>(scraper.jobs.size()) == frames; });
    report("TWITTER_SCRAPE", frames, timer.nsecsElapsed());

    const int loadsBefore = repository.userDataCalls;
    timer.restart();
    for (int i = 0; i < frames; ++i)
        qn::spawn(controller.onFrame(QStringLiteral(R"({"function":"JobComplete","jobId":"job-%1","reward":0.5})").arg(i)));
    runUntil([&] { return repository.userDataCalls - loadsBefore == frames; });
    report("JobComplete", frames, timer.nsecsElapsed());
    std::printf("jobs left in the table: %d (results were never sent, so completions keep them)\n", controller.jobs().size());
    return 0;
}
