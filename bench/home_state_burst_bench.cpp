// A burst of node states through the home frame: how long the shown screens take per new state,
// and the longest stall of the event loop while the states arrive back to back.
//   bench_home_state_burst [states]
#include "fake_platform.h"
#include "home_fakes.h"
#include "memory_store.h"

#include "app/app.h"
#include "app/application.h"
#include "core/async/spawn.h"
#include "core/injection/service_registry.h"
#include "core/platform/platform.h"
#include "core/storage/secure_storage.h"
#include "feature/app/data/auth_local_data_source.h"
#include "feature/node/home_controller.h"
#include "feature/shell/home_view.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qn::Application app(argc, argv);
    const int states = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    qn::bench::registerFakePlatform();
    auto store = std::make_shared<qn::test::MemoryStore>();
    qn::Platform::registerSecureStore(store);
    qn::SecureStorage storage(store);
    qn::AuthLocalDataSource authLocal(storage);
    qn::test::FakeHomeRepository repository;
    qn::test::FakeScrapService scraper;
    auto controller = std::make_shared<qn::HomeController>(repository, scraper, authLocal);
    qn::ServiceRegistry::instance().registerSingleton<qn::HomeController>(controller);

    qn::MyApp root(new qn::HomeView(qn::TwitterEntity{}, [] {}));
    root.resize(1440, 900);
    root.show();
    QCoreApplication::processEvents();

    // Each state: new earnings and chart figures, as a refresh brings them.
    auto nextState = [&](int i) {
        qn::UserDataEntity user;
        user.balance = 1000 + i * 0.25;
        user.todaysEarnings = i * 0.01;
        user.totalUptime = QStringLiteral("%1:00:00").arg(100 + i);
        repository.userData = user;
        QList<qn::ChartEntity> chart;
        for (int d = 0; d < 16; ++d)
            chart << qn::ChartEntity{QDate(2026, 12, 1).addDays(d).toString(Qt::ISODate), 1.0 + (i + d) % 7, 0.5, 1.5 + (i + d) % 7};
        repository.chart = chart;
        qn::spawn(controller->_getUserDataOnce(false));
        qn::spawn(controller->getChartData());
    };

    // The longest gap between ticks of a 5 ms timer while the states arrive, one per turn.
    QElapsedTimer clock;
    qint64 lastTick = 0;
    qint64 longestGap = 0;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longestGap = std::max(longestGap, now - lastTick);
        lastTick = now;
    });
    std::vector<qint64> perState;
    perState.reserve(static_cast<size_t>(states));
    int sent = 0;
    QTimer feeder;
    feeder.setInterval(0);
    QObject::connect(&feeder, &QTimer::timeout, [&] {
        QElapsedTimer one;
        one.start();
        nextState(sent++);
        perState.push_back(one.nsecsElapsed() / 1000);
        if (sent == states) {
            feeder.stop();
            QTimer::singleShot(50, &app, &QCoreApplication::quit);
        }
    });
    clock.start();
    ticker.start();
    feeder.start();
    app.exec();

    std::sort(perState.begin(), perState.end());
    const auto at = [&](double q) { return perState[static_cast<size_t>(q * (perState.size() - 1))]; };
    std::printf("states: %d  per state (µs): median %lld  p95 %lld  max %lld\n", states, static_cast<long long>(at(0.5)),
                static_cast<long long>(at(0.95)), static_cast<long long>(perState.back()));
    std::printf("longest event-loop stall: %lld ms over %lld ms\n", static_cast<long long>(longestGap), static_cast<long long>(clock.elapsed()));

    // Jobs flowing: each job enters the table and gets its result (two changes of the node's state
    // per job). Counted: how often the listeners the screens use run, and the time per job.
    int screenUpdates = 0;
    QObject counter;
    controller->listen(&counter, [&](const auto&) { ++screenUpdates; });
    const int jobs = states;
    QElapsedTimer flow;
    flow.start();
    for (int i = 0; i < jobs; ++i) {
        const nlohmann::ordered_json job = {{"function", "TWITTER_SCRAPE"},
                                            {"type", "TWITTER_PROFILE"},
                                            {"url", "http://127.0.0.1:18083/ada"},
                                            {"job_id", "bench-" + std::to_string(i)},
                                            {"post_count", 5}};
        qn::spawn(controller->onWebsocketMessage(job));
        QCoreApplication::processEvents();
    }
    for (size_t i = 0; i < scraper.jobs.size(); ++i) {
        scraper.deliver(i, QStringLiteral(R"([{"tweetId":"1"}])"));
        QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    std::printf("jobs: %d received, %zu given to the scraper, results given; screen updates: %d (%.2f per job); %.1f µs per job\n", jobs,
                scraper.jobs.size(), screenUpdates, static_cast<double>(screenUpdates) / jobs, flow.nsecsElapsed() / 1000.0 / jobs);
    qn::ServiceRegistry::instance().reset();
    qn::Platform::reset();
    return 0;
}
