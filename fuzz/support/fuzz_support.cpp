/*
 * Prepares the process for a fuzz run and turns failures into aborts. initialize() settles the
 * environment before it builds the application, then installs the paths, clock and terminate
 * handler. Failed checks, through fail(), and uncaught exceptions, through onTerminate(), both go
 * to report() before the abort.
 */
#include "fuzz_support.h"

#include "fakes.h"

#include "core/async/virtual_clock.h"
#include "core/log/log.h"
#include "core/platform/platform.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <typeinfo>
#include <memory>

namespace qn::fuzz {

namespace {

// Says why the run ends: on stderr, and appended to the file QUENLO_FUZZ_LOG names (the engine
// discards a target's output while fuzzing).
void report(const QByteArray& text)
{
    std::fputs(text.constData(), stderr);
    std::fflush(stderr);
    const QByteArray path = qgetenv("QUENLO_FUZZ_LOG");
    if (path.isEmpty())
        return;
    if (std::FILE* log = std::fopen(path.constData(), "a")) {
        std::fputs(text.constData(), log);
        std::fclose(log);
    }
}

[[noreturn]] void onTerminate()
{
    QByteArray text = "terminate: ";
    try {
        // Null when terminate was reached with no exception in flight; rethrowing gives the
        // handlers below a typed object to describe.
        if (const std::exception_ptr error = std::current_exception())
            std::rethrow_exception(error);
        text += "no exception";
    } catch (const std::exception& e) {
        text += QByteArray(typeid(e).name()) + ": " + e.what();
    } catch (...) {
        text += "an exception of unknown type";
    }
    report(text + '\n');
    std::abort();
}

} // namespace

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
    // QApplication keeps a reference to argc, so the fallbacks are static and a caller's argc must
    // outlive the application too.
    int* useArgc = argc ? argc : &fallbackArgc;
    char** useArgv = argv && *argv ? *argv : fallbackArgv;
    new QApplication(*useArgc, useArgv);

    Platform::registerPaths(std::make_shared<test::FakePaths>(QStringLiteral("/dev/null/quenlo-fuzz")));
    static std::shared_ptr<Clock> clock = std::make_shared<VirtualClock>(QDateTime(QDate(2025, 3, 7), QTime(14, 5, 9, 123)));
    Clock::install(clock);
    Log::setConsoleWriter([](const QString&) {});
    std::set_terminate(onTerminate);
}

void drain()
{
    // processEvents() alone can leave deferred deletes pending outside an event loop, hence the
    // explicit send. A delete queued by processEvents() in round one runs in round two; work
    // chained beyond the third round stays queued.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}


void fail(const char* file, int line, const char* condition, const QString& details)
{
    // Reads like "a.cpp:12: property does not hold: n > 0", with any details indented on a second
    // line.
    QByteArray text = QByteArray(file) + ':' + QByteArray::number(line) + ": property does not hold: " + condition + '\n';
    if (!details.isEmpty())
        text += "  " + details.toUtf8() + '\n';
    report(text);
    std::abort();
}

} // namespace qn::fuzz

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qn::fuzz::initialize(argc, argv);
    return 0;
}
