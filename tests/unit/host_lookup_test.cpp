// Name lookups that the program's end does not wait for: the answer on the asking object's thread,
// none for an object that has gone, and a program that ends while a lookup still waits.

#include "core/network/host_lookup.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTest>
#include <QThread>

#include <atomic>
#include <future>
#include <memory>

namespace qn {
namespace {

// Literals come back as the one address they spell. The loopback name is checked with contains,
// because a system may list ::1 beside 127.0.0.1. A null name gives an empty list.
TEST(HostLookupTest, TheSystemResolverKnowsLiteralsAndTheLoopbackName)
{
    EXPECT_EQ(HostLookup::resolve(QStringLiteral("127.0.0.1")), QList<QHostAddress>{QHostAddress(QStringLiteral("127.0.0.1"))});
    EXPECT_EQ(HostLookup::resolve(QStringLiteral("::1")), QList<QHostAddress>{QHostAddress(QStringLiteral("::1"))});
    EXPECT_TRUE(HostLookup::resolve(QStringLiteral("localhost")).contains(QHostAddress(QStringLiteral("127.0.0.1"))));
    EXPECT_TRUE(HostLookup::resolve(QString()).isEmpty());
}

TEST(HostLookupTest, AnswersOnTheThreadOfTheObjectThatAsked)
{
    QThread thread;
    thread.start();
    QObject context;
    // From here on the context's events run on the started thread, so an answer delivered through
    // its event loop shows that thread and not the test's.
    context.moveToThread(&thread);
    std::atomic<QThread*> answeredOn = nullptr;
    QList<QHostAddress> answer;
    std::atomic<bool> done = false;
    const QList<QHostAddress> addresses{QHostAddress(QStringLiteral("192.0.2.7")), QHostAddress(QStringLiteral("2001:db8::7"))};
    // The last argument does the resolving, so the answer is fixed here and needs no network. It
    // returns an empty list for another name, which would show up as a wrong answer.
    HostLookup::start(
        QStringLiteral("node.example"), &context,
        [&](QList<QHostAddress> found) {
            answeredOn = QThread::currentThread();
            answer = std::move(found);
            // Set last: answer is a plain list, and the waiting thread may read it only once this
            // atomic store is seen.
            done = true;
        },
        [&](const QString& host) { return host == QLatin1String("node.example") ? addresses : QList<QHostAddress>{}; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 5000));
    EXPECT_EQ(answeredOn.load(), &thread);
    EXPECT_EQ(answer, addresses);
    // The thread must have ended before the locals go, since destroying a running QThread aborts
    // the program.
    thread.quit();
    thread.wait();
}

TEST(HostLookupTest, AnObjectThatHasGoneGetsNoAnswer)
{
    auto context = std::make_unique<QObject>();
    std::promise<void> release;
    // The resolver captures the shared future and the shared flag by value, so both stay valid
    // however long it runs.
    std::shared_future<void> released = release.get_future().share();
    auto resolved = std::make_shared<std::atomic<bool>>(false);
    bool answered = false;
    HostLookup::start(
        QStringLiteral("slow.example"), context.get(), [&](QList<QHostAddress>) { answered = true; },
        [released, resolved](const QString&) {
            // Holds the lookup open until the context has been destroyed below, which makes the
            // order of events certain.
            released.wait();
            *resolved = true;
            return QList<QHostAddress>{QHostAddress(QStringLiteral("192.0.2.8"))};
        });
    context.reset(); // while the resolver still has the name
    release.set_value();
    ASSERT_TRUE(QTest::qWaitFor([&] { return resolved->load(); }, 5000));
    QCoreApplication::processEvents();
    // The flag is set before the resolver returns, so an answer could still be on its way. The
    // short wait gives it time to arrive and fail the check.
    QTest::qWait(50);
    EXPECT_FALSE(answered);
}

TEST(HostLookupTest, TheProgramEndsWhileALookupStillWaits)
{
    // The probe asks for a name whose resolver never answers, then ends its event loop.
    QProcess probe;
    probe.start(QStringLiteral(QUENLO_HOST_LOOKUP_PROBE), QStringList{});
    ASSERT_TRUE(probe.waitForStarted(10000));
    EXPECT_TRUE(probe.waitForFinished(30000)) << "the end waited for the lookup";
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
    // Reached with a live process only when the wait above ran out; the probe is then killed so
    // that it doesn't outlast the test.
    if (probe.state() != QProcess::NotRunning) {
        probe.kill();
        probe.waitForFinished(5000);
    }
}

} // namespace
} // namespace qn
