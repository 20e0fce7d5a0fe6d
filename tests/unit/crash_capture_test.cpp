#include "await.h"
#include "app_fixture.h"

#include "core/async/spawn.h"
#include "core/diagnostics/file_logger.h"
#include "core/log/log.h"
#include "core/stack_trace.h"
#include "app/crash_capture.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <stdexcept>

namespace qn {
namespace {

using namespace std::chrono_literals;
using test::AppFixture;

const QString kCrashFile = QStringLiteral("2025-03-07_crash.log");

class CrashCaptureTest : public AppFixture {};

QCoro::Task<> failsLater(Clock& clock)
{
    co_await clock.sleep(5s);
    throw std::runtime_error("job channel handler failed");
}

TEST_F(CrashCaptureTest, ExceptionEscapingAStartedTaskLeavesACrashRecord)
{
    spawn(failsLater(*clock));
    EXPECT_FALSE(logExists(kCrashFile));
    clock->advance(5s);
    const QString crash = readLog(kCrashFile);
    EXPECT_TRUE(crash.startsWith(QStringLiteral("[2025-03-07T14:05:14.123] ERROR: job channel handler failed\nStackTrace: #0 ")))
        << crash.toStdString();
    // The process goes on: more work still runs on the loop.
    bool ran = false;
    QTimer::singleShot(0, [&ran] { ran = true; });
    processEvents();
    EXPECT_TRUE(ran);
}

TEST_F(CrashCaptureTest, ExceptionFromAnEventHandlerIsRecordedOnceTheListenerIsInstalled)
{
    Log::configureLogger();
    QObject target;
    const auto throwFromEventLoop = [&target](const char* what) {
        QTimer::singleShot(0, &target, [what] { throw std::runtime_error(what); });
        processEvents();
    };

    // Before the start-up installed the listener, such errors are reported handled and not logged.
    throwFromEventLoop("too early");
    EXPECT_FALSE(logExists(kCrashFile));

    CrashCapture::installEventErrorListener();
    throwFromEventLoop("timer handler failed");
    throwFromEventLoop("second failure");
    const QString crash = readLog(kCrashFile);
    EXPECT_TRUE(crash.contains(QStringLiteral("ERROR: timer handler failed\n")));
    EXPECT_TRUE(crash.contains(QStringLiteral("ERROR: second failure\n")));
    EXPECT_FALSE(crash.contains(QStringLiteral("too early")));
    EXPECT_EQ(crash.count(QStringLiteral("StackTrace: ")), 2);
    EXPECT_FALSE(logExists(QStringLiteral("error_logs.json")));
}

class ThrowsWhilePainting final : public QWidget {
public:
    bool armed = true;

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (armed) {
            armed = false;
            throw std::logic_error("paint failed");
        }
    }
};

TEST_F(CrashCaptureTest, ExceptionWhilePaintingGoesToTheErrorLogNotTheCrashFile)
{
    Log::configureLogger();
    CrashCapture::installEventErrorListener();
    bool queued = false;
    Log::setRemoteSink([&queued](const QString&, const std::optional<QString>&) { queued = true; });

    ThrowsWhilePainting widget;
    widget.resize(40, 40);
    widget.show();
    widget.repaint();
    processEvents();

    EXPECT_FALSE(widget.armed);
    const auto entries = test::await(FileLogger::readLogs());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["message"], "paint failed");
    EXPECT_NE(entries[0]["trace"], "null");
    EXPECT_FALSE(logExists(kCrashFile));
    EXPECT_FALSE(queued); // the toolkit hook does not go through Log::error
    // The widget keeps working.
    widget.repaint();
    EXPECT_TRUE(widget.isVisible());
}

TEST(CrashCaptureClassify, WidgetBuildEventsAreThoseOfWidgetsOnly)
{
    QWidget widget;
    QObject object;
    QEvent paint(QEvent::Paint);
    QEvent layout(QEvent::LayoutRequest);
    QEvent timer(QEvent::Timer);
    EXPECT_TRUE(CrashCapture::isWidgetBuildEvent(&widget, &paint));
    EXPECT_TRUE(CrashCapture::isWidgetBuildEvent(&widget, &layout));
    EXPECT_FALSE(CrashCapture::isWidgetBuildEvent(&widget, &timer));
    EXPECT_FALSE(CrashCapture::isWidgetBuildEvent(&object, &paint));
}

// What `catch (...)` keeps of any exception for the code after the block: its text, and a stack.
TEST(CaughtErrorTest, ACatchOfAnythingKeepsTheTextOfWhatWasThrown)
{
    const auto caughtFrom = [](const std::function<void()>& thrower) {
        std::optional<CaughtError> caught;
        try {
            thrower();
        } catch (...) {
            caught = CaughtError::current();
        }
        return caught;
    };
    const struct {
        const char* what;
        std::function<void()> thrower;
        QString text;
    } cases[] = {
        {"a standard exception", [] { throw std::runtime_error("the store is locked"); }, QStringLiteral("the store is locked")},
        {"a text", [] { throw QStringLiteral("a text thrown"); }, QStringLiteral("a text thrown")},
        {"anything else", [] { throw 42; }, QStringLiteral("Unknown exception")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<CaughtError> caught = caughtFrom(c.thrower);
        ASSERT_TRUE(caught.has_value());
        EXPECT_EQ(caught->text, c.text);
        EXPECT_TRUE(caught->trace.startsWith(QStringLiteral("#0 "))) << caught->trace.toStdString();
    }
}

} // namespace
} // namespace qn
