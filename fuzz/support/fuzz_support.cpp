#include "fuzz_support.h"

#include "fakes.h"

#include "app/core/async/virtual_clock.h"
#include "app/core/logger/log.h"
#include "app/core/platform/platform.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace qn::fuzz {

void initialize(int* argc, char*** argv)
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // No GLib event loop and no display: nothing that starts threads before the engine forks.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_NO_GLIB", "1");
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", "Europe/Berlin");
    // The application object lives for the whole process, as in the app.
    static int fallbackArgc = 1;
    static char name[] = "quenlo-fuzz";
    static char* fallbackArgv[] = {name, nullptr};
    int* useArgc = argc ? argc : &fallbackArgc;
    char** useArgv = argv && *argv ? *argv : fallbackArgv;
    new QApplication(*useArgc, useArgv);

    Platform::registerPaths(std::make_shared<test::FakePaths>(QStringLiteral("/dev/null/quenlo-fuzz")));
    static std::shared_ptr<Clock> clock = std::make_shared<VirtualClock>(QDateTime(QDate(2025, 3, 7), QTime(14, 5, 9, 123)));
    Clock::install(clock);
    Log::setConsoleWriter([](const QString&) {});
}

void drain()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

void fail(const char* file, int line, const char* condition, const QString& details)
{
    std::fprintf(stderr, "%s:%d: property does not hold: %s\n", file, line, condition);
    if (!details.isEmpty())
        std::fprintf(stderr, "  %s\n", details.toUtf8().constData());
    std::fflush(stderr);
    std::abort();
}

} // namespace qn::fuzz

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qn::fuzz::initialize(argc, argv);
    return 0;
}
