// The way out after the event loop: the steps in their order, one a step adds, and neither a step
// that fails nor one that never ends keeps the others from running.
#include "app_fixture.h"

#include "core/log/log.h"
#include "core/shutdown.h"

#include "core/async/wakeup.h"

#include <QCoroTimer>
#include <QTimer>

#include <stdexcept>

namespace qn {
namespace {

using namespace std::chrono_literals;

class ShutdownTest : public test::AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        Shutdown::reset();
        Log::setConsoleWriter([this](const QString& block) { console << block; });
    }
    void TearDown() override
    {
        Log::setConsoleWriter({});
        Shutdown::reset();
        AppFixture::TearDown();
    }
    QStringList console;
};

TEST_F(ShutdownTest, StepsRunInTheirOrderEachToItsEndAndOnce)
{
    QStringList ran;
    Shutdown::add(Shutdown::threads, QStringLiteral("threads"), [&]() -> QCoro::Task<> {
        ran << QStringLiteral("threads");
        co_return;
    });
    Shutdown::add(Shutdown::node, QStringLiteral("node"), [&]() -> QCoro::Task<> {
        // A step that waits for the event loop (the node's channel closing) is awaited to its end.
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(1);
        co_await qCoro(&timer).waitForTimeout();
        ran << QStringLiteral("node");
        // A part made while the node stops adds its own step: it runs in its place.
        Shutdown::add(Shutdown::logSink, QStringLiteral("log"), [&]() -> QCoro::Task<> {
            ran << QStringLiteral("log");
            co_return;
        });
    });
    Shutdown::add(Shutdown::network, QStringLiteral("network"), [&]() -> QCoro::Task<> {
        ran << QStringLiteral("network");
        co_return;
    });
    EXPECT_FALSE(Shutdown::hasRun());
    Shutdown::run();
    EXPECT_TRUE(Shutdown::hasRun());
    EXPECT_EQ(ran, (QStringList{QStringLiteral("node"), QStringLiteral("network"), QStringLiteral("log"), QStringLiteral("threads")}));
    Shutdown::run();
    EXPECT_EQ(ran.size(), 4) << "once";
}

TEST_F(ShutdownTest, AStepThatFailsOrNeverEndsIsLeftBehindAndTheOthersRun)
{
    QStringList ran;
    bool neverEnds = true;
    Wakeup answer; // never given before the way out
    Shutdown::add(Shutdown::node, QStringLiteral("the node"), []() -> QCoro::Task<> {
        throw std::runtime_error("the node could not be switched off");
        co_return;
    });
    Shutdown::add(Shutdown::network, QStringLiteral("a call"), [&]() -> QCoro::Task<> {
        co_await answer.wait();
        neverEnds = false;
    });
    Shutdown::add(Shutdown::threads, QStringLiteral("threads"), [&]() -> QCoro::Task<> {
        ran << QStringLiteral("threads");
        co_return;
    });
    Shutdown::run(20ms);
    EXPECT_EQ(ran, QStringList{QStringLiteral("threads")});
    EXPECT_TRUE(neverEnds);
    answer.notify(); // let it end, for the test's own sake
    processEvents();
    EXPECT_FALSE(neverEnds);
    const QStringList warnings = console.filter(QStringLiteral("The way out goes on without the step \"a call\""));
    EXPECT_EQ(warnings.size(), 1) << console.join(QLatin1Char('\n')).toStdString();
}

} // namespace
} // namespace qn
