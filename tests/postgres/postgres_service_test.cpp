// The remote log sink against a real PostgreSQL cluster.
#include "await.h"
#include "pg_fixture.h"
#include "test_http_server.h"

#include "core/storage/postgres_service.h"
#include "core/storage/session_file.h"
#include "core/storage/storage_keys.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <csignal>

namespace qn {
namespace {

using namespace std::chrono_literals;

// Runs PostgresService against a real cluster, from addLog through its buffer to rows in the logs
// table. The fixture's clock drives the flush timer: tick() advances it by one interval and waits
// for the flush to end, so a test decides when writing happens. The tests then read the table back
// or look at the buffered and dropped counts, with the cluster stopped, the host silent or TLS
// demanded in between. Most use start(), which waits for the service to be started, not connected.
class PostgresServiceTest : public test::PgFixture {
protected:
    void SetUp() override
    {
        PgFixture::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be checked again
        // here.
        if (IsSkipped())
            return;
        // Signed in by default, since entries taken without a principal are discarded.
        store->set(StorageKeys::principalId, QStringLiteral("2vxsx-fae"), StoreOptions::defaults);
    }
    void TearDown() override
    {
        // The service goes before the fixture it was built on.
        service.reset();
        PgFixture::TearDown();
    }
    void start(PgSettings settings)
    {
        service = std::make_unique<PostgresService>(std::move(settings), store, false);
        // A failed connection attempt also ends in the started state, so tests that care check
        // isConnected themselves.
        ASSERT_TRUE(QTest::qWaitFor([this] { return service->isStarted(); }, 15000));
    }
    // One tick of the flush timer, then the flush's end.
    void tick()
    {
        clock->advance(PostgresService::kFlushInterval);
        // The flush talks to the server asynchronously; without this wait a test would read the
        // table too early.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !service->isFlushing(); }, 15000));
    }
    using Row = test::PgFixture::Row;
    std::unique_ptr<PostgresService> service;
};

TEST_F(PostgresServiceTest, ErrorsBetweenTwoTicksBecomeOneTransactionInOrder)
{
    start(appSettings());
    EXPECT_TRUE(service->isConnected());
    service->addLog(QStringLiteral("first"), std::nullopt);
    service->addLog(QStringLiteral("second"), QStringLiteral("#0 f\n#1 g"));
    // Quotes and SQL in a message must arrive as plain text.
    service->addLog(QStringLiteral("third 'quoted'; DROP TABLE logs; --"), std::nullopt);
    EXPECT_TRUE(rows().empty()) << "nothing is written before the tick";
    tick();
    const auto written = rows();
    // The transaction is left empty because Row's comparison ignores it; its value cannot be known
    // beforehand and is checked separately below.
    const std::vector<Row> expected{{QStringLiteral("2vxsx-fae"), QStringLiteral("error"), QStringLiteral("first"), std::nullopt, {}},
                                    {QStringLiteral("2vxsx-fae"), QStringLiteral("error"), QStringLiteral("second"), QStringLiteral("#0 f\n#1 g"), {}},
                                    {QStringLiteral("2vxsx-fae"), QStringLiteral("error"), QStringLiteral("third 'quoted'; DROP TABLE logs; --"),
                                     std::nullopt, {}}};
    ASSERT_EQ(written, expected);
    EXPECT_EQ(written[0].transaction, written[2].transaction) << "one transaction";
    EXPECT_EQ(service->buffered(), 0);

    service->addLog(QStringLiteral("fourth"), std::nullopt);
    tick();
    ASSERT_EQ(rows().size(), 4u);
    EXPECT_NE(rows()[3].transaction, written[0].transaction);
}

TEST_F(PostgresServiceTest, ErrorsTakenWhileSignedOutAreNeverWritten)
{
    test::await(store->remove(StorageKeys::principalId, StoreOptions::defaults));
    start(appSettings());
    service->addLog(QStringLiteral("signed out"), std::nullopt);
    tick();
    // The entry is discarded, not held back for whoever signs in next.
    EXPECT_EQ(service->buffered(), 0);

    store->set(StorageKeys::principalId, QStringLiteral("aaaaa-aa"), StoreOptions::defaults);
    service->addLog(QStringLiteral("signed in"), std::nullopt);
    tick();
    const auto written = rows();
    // A second row here would mean the signed-out entry was written under the later principal.
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].message, QStringLiteral("signed in"));
    EXPECT_EQ(written[0].principal, QStringLiteral("aaaaa-aa"));
}

TEST_F(PostgresServiceTest, AHeadlessNodeOnASessionFileWritesUnderTheSessionsPrincipal)
{
    // A session file keeps each entry under its options: the principal is a session entry.
    auto fileStore = std::make_shared<SessionFileStore>(
        SessionFile::Entries{{SessionFile::slot(StorageKeys::principalId, StoreOptions::session), QStringLiteral("em77e-bvlzu-aq")}});
    // Built directly because start() always passes the fixture's own store.
    service = std::make_unique<PostgresService>(appSettings(), fileStore, false);
    ASSERT_TRUE(QTest::qWaitFor([this] { return service->isStarted(); }, 15000));
    service->addLog(QStringLiteral("from the headless node"), std::nullopt);
    tick();
    const auto written = rows();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].principal, QStringLiteral("em77e-bvlzu-aq"));
}

TEST_F(PostgresServiceTest, EntriesWaitForAStoppedDatabaseAndAreWrittenOnceOldestFirst)
{
    start(appSettings());
    // Stops the server under a connection that is already open, so the next flush fails on it
    // instead of on connecting.
    clusterStop();
    service->addLog(QStringLiteral("one"), std::nullopt);
    service->addLog(QStringLiteral("two"), std::nullopt);
    tick(); // the old connection is gone: the batch goes back
    EXPECT_EQ(service->buffered(), 2);
    service->addLog(QStringLiteral("three"), std::nullopt);
    tick(); // cannot connect: stays queued
    EXPECT_EQ(service->buffered(), 3);
    EXPECT_FALSE(service->isConnected());

    clusterStart();
    tick();
    EXPECT_EQ(service->buffered(), 0);
    std::vector<QString> messages;
    for (const auto& r : rows())
        messages.push_back(r.message);
    // The returned batch has to go back in front of "three", which was added after it.
    EXPECT_EQ(messages, (std::vector<QString>{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}));
    tick(); // nothing written twice
    EXPECT_EQ(rows().size(), 3u);
}

TEST_F(PostgresServiceTest, TlsIsAConnectionSetting)
{
    PgSettings settings = appSettings();
    // With "require", libpq refuses a server without TLS and does not fall back to a plain
    // connection.
    settings.sslMode = QStringLiteral("require"); // the test cluster has no TLS
    start(settings);
    EXPECT_FALSE(service->isConnected());
    service->addLog(QStringLiteral("kept"), std::nullopt);
    tick();
    EXPECT_EQ(service->buffered(), 1);
    EXPECT_TRUE(rows().empty());
}

TEST_F(PostgresServiceTest, TheLoopStaysResponsiveWhileTheHostDoesNotAnswer)
{
    test::UnansweredPort silent;
    PgSettings settings = appSettings();
    settings.port = silent.port();
    // start() would not do here: it waits for isStarted, which stays false while the attempt
    // hangs.
    service = std::make_unique<PostgresService>(settings, store, false);
    service->addLog(QStringLiteral("waiting"), std::nullopt);

    // The connection attempt hangs; the event loop must keep turning meanwhile.
    QElapsedTimer sinceLast;
    qint64 worstGap = 0;
    int turns = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        // The first timeout has no earlier one to measure from.
        if (sinceLast.isValid())
            worstGap = std::max(worstGap, sinceLast.elapsed());
        sinceLast.restart();
        ++turns;
    });
    probe.start(5);
    QTest::qWait(1000);
    probe.stop();
    // A 5 ms timer could fire about 200 times in this second; 50 leaves room for a slow machine.
    EXPECT_GT(turns, 50);
    EXPECT_LT(worstGap, 100) << "the event loop stalled for " << worstGap << " ms";
    EXPECT_FALSE(service->isStarted());
    EXPECT_EQ(PgConnection::opening(), 1) << "the attempt waits";

    // The attempt is given up after its limit; the sink goes on with its timer and keeps the entry.
    clock->advance(PostgresService::kConnectLimit);
    ASSERT_TRUE(QTest::qWaitFor([this] { return service->isStarted(); }, 5000));
    EXPECT_FALSE(service->isConnected());
    EXPECT_EQ(service->buffered(), 1);
    // The attempt given up has ended too, with its copy of the settings (the password among them).
    EXPECT_TRUE(QTest::qWaitFor([] { return PgConnection::opening() == 0; }, 5000)) << PgConnection::opening() << " opens still wait";
}

TEST_F(PostgresServiceTest, AnUnreachableDatabaseKeepsTheNewestEntriesAndOneRowSaysHowManyWent)
{
    constexpr int kBound = 20;
    service = std::make_unique<PostgresService>(appSettings(), store, false, kBound);
    ASSERT_TRUE(QTest::qWaitFor([this] { return service->isStarted(); }, 15000));
    clusterStop();
    // 25 entries, e0 to e24, for 20 places: e0 to e4 are pushed out.
    const int total = kBound + 5;
    for (int i = 0; i < total; ++i)
        service->addLog(QStringLiteral("e%1").arg(i), std::nullopt);
    EXPECT_EQ(service->buffered(), kBound);
    EXPECT_EQ(service->dropped(), 5);
    // One more entry pushes out e5, which makes six dropped. Both its texts are over the limit, so
    // both must be cut.
    service->addLog(QString(PostgresService::kMaxEntryText + 100, QLatin1Char('x')), QString(PostgresService::kMaxEntryText * 3, QLatin1Char('s')));
    tick(); // the old connection is gone: all goes back, the count too
    EXPECT_EQ(service->buffered(), kBound);
    EXPECT_EQ(service->dropped(), 6);

    clusterStart();
    tick();
    EXPECT_EQ(service->buffered(), 0);
    EXPECT_EQ(service->dropped(), 0);
    const auto written = rows();
    // 20 kept entries plus the row that reports the dropped ones, which comes first.
    ASSERT_EQ(written.size(), kBound + 1u);
    EXPECT_EQ(written[0].message, service->droppedLine(6));
    EXPECT_FALSE(written[0].stack.has_value());
    EXPECT_EQ(written[1].message, QStringLiteral("e6")) << "the oldest went";
    // Of the 21 rows the last is the long entry, so the one before it is e24.
    EXPECT_EQ(written[written.size() - 2].message, QStringLiteral("e%1").arg(total - 1));
    EXPECT_EQ(written.back().message.size(), PostgresService::kMaxEntryText) << "a long entry is cut";
    EXPECT_EQ(written.back().stack->size(), PostgresService::kMaxEntryText);
}

TEST_F(PostgresServiceTest, SigtermClosesTheConnectionAndExitsWithZeroWithoutWriting)
{
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    probe.setProcessEnvironment(env);
    // The probe runs as a process of its own, because the signal would otherwise hit the test
    // program.
    probe.start(QStringLiteral(QUENLO_POSTGRES_PROBE), {QString::number(appSettings().port)});
    ASSERT_TRUE(probe.waitForReadyRead(20000));
    ASSERT_EQ(probe.readLine().trimmed(), QByteArray("ready")) << probe.readAllStandardError().toStdString();
    EXPECT_EQ(connectionsNamed(QStringLiteral("quenlonetwork-probe")), 1);

    ::kill(static_cast<pid_t>(probe.processId()), SIGTERM);
    ASSERT_TRUE(probe.waitForFinished(20000));
    // An unhandled SIGTERM would be reported as a crash exit, so this shows that the probe caught
    // the signal and shut down by itself.
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(probe.exitCode(), 0);
    // The server may take a moment to end its side of a closed connection.
    EXPECT_TRUE(QTest::qWaitFor([this] { return connectionsNamed(QStringLiteral("quenlonetwork-probe")) == 0; }, 5000));
    EXPECT_TRUE(rows().empty()) << "the buffer is not written on the way out";
}

} // namespace
} // namespace qn
