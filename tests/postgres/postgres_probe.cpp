// Starts the log sink with signal handling against the test cluster (port given), queues three
// errors, prints "ready" and runs until a signal ends it.
#include "memory_store.h"

#include "core/storage/postgres_service.h"
#include "core/storage/storage_keys.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

// Exit code 2 means that no port was given. Otherwise the process stays in the event loop, and the
// service's signal handling ends it.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    auto store = std::make_shared<qn::test::MemoryStore>();
    // The principal must be stored before the errors are added, since entries taken while signed
    // out are not written.
    store->set(qn::StorageKeys::principalId, QStringLiteral("2vxsx-fae"), qn::StoreOptions::defaults);
    qn::PgSettings settings;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = QString::fromLocal8Bit(argv[1]).toInt();
    settings.database = QStringLiteral("quenlo_logs");
    settings.user = QStringLiteral("quenlo_log_writer");
    settings.password = QStringLiteral("localnet-only");
    settings.applicationName = QStringLiteral("quenlonetwork-probe");
    qn::PostgresService service(settings, store, true);
    for (const char* m : {"a", "b", "c"})
        service.addLog(QString::fromLatin1(m), std::nullopt);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Both checks are needed: the service also counts as started after a connection attempt
        // that failed.
        if (service.isStarted() && service.isConnected()) {
            poll.stop();
            std::printf("ready\n");
            // Output to a pipe is buffered, so without the flush the waiting test would not see
            // the line.
            std::fflush(stdout);
        }
    });
    poll.start(10);
    return app.exec();
}
