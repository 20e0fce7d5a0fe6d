#include "core/storage/postgres_service.h"

#include "core/async/spawn.h"
#include "core/async/termination.h"
#include "core/async/timeout.h"
#include "core/env/app_env.h"
#include "core/log/log.h"
#include "core/network/proxy_config.h"
#include "core/platform/platform.h"
#include "core/platform/secure_key_value_store.h"
#include "core/shutdown.h"
#include "core/storage/storage_keys.h"
#include "core/stack_trace.h"

#include <QCoreApplication>
#include <QPointer>

namespace qn {

namespace {

const QString kInsert = QStringLiteral("INSERT INTO logs (principal_id, log_level, message, stacktrace) VALUES ($1, $2, $3, $4)");

} // namespace

PgSettings PostgresService::environmentSettings()
{
    const AppEnv& env = appEnv();
    PgSettings s;
    s.host = env.postgresHost();
    s.port = env.postgresPort();
    s.database = env.postgresDb();
    s.user = env.postgresUser();
    s.password = env.postgresPassword();
    s.sslMode = env.postgresSslMode();
    s.sslRootCert = env.postgresSslRootCert();
    return s;
}

PostgresService& PostgresService::instance()
{
    static PostgresService* service = [] {
        auto* made = new PostgresService(environmentSettings(), Platform::secureStore(), true);
        // Its connection (TLS, where the settings say so) is closed before the program's libraries
        // clean up after it.
        Shutdown::add(Shutdown::logSink, QStringLiteral("the remote log"), [made]() -> QCoro::Task<> { co_await made->close(); });
        return made;
    }();
    return *service;
}

PostgresService::PostgresService(PgSettings settings, std::shared_ptr<SecureKeyValueStore> store, bool handleSignals, std::size_t maxBuffered)
    : m_settings(std::move(settings))
    , m_store(std::move(store))
    , m_handleSignals(handleSignals)
    , m_maxBuffered(std::max<std::size_t>(1, maxBuffered))
{
    // A new proxy setting: the next flush connects the new way.
    connect(&ProxyConfig::current(), &ProxyConfig::changed, this, [this] {
        if (m_connection && !m_flushing) {
            m_connection->close();
            m_connection.reset();
        }
        m_proxyFailureTold.clear();
    });
    spawn(init());
}

PostgresService::~PostgresService()
{
    m_flushTimer.cancel();
    if (m_connection)
        m_connection->abort();
}

void PostgresService::addLog(QString message, std::optional<QString> stack)
{
    // Bounded, whatever the database does (a network that drops its port does so for days): the
    // oldest entries go first, counted, and the count is written as one row of its own.
    message.truncate(kMaxEntryText);
    if (stack)
        stack->truncate(kMaxEntryText);
    m_buffer.push_back({std::move(message), std::move(stack)});
    trim();
}

void PostgresService::trim()
{
    while (m_buffer.size() > m_maxBuffered) {
        m_buffer.pop_front();
        ++m_dropped;
    }
}

QCoro::Task<> PostgresService::init()
{
    QPointer<PostgresService> self(this);
    co_await connectDb();
    if (!self || m_closed)
        co_return;
    startFlushTimer();
    m_started = true;
    if (m_handleSignals)
        installSignalHandlers(this);
}

QCoro::Task<> PostgresService::connectDb()
{
    if (m_connection && m_connection->isOpen())
        co_return;
    auto connection = std::make_shared<PgConnection>();
    QPointer<PostgresService> self(this);
    QString failure;
    const ProxyRoute route = ProxyConfig::current().routeFor(QStringLiteral("postgresql"), m_settings.host, m_settings.port);
    try {
        // The attempt holds its connection until its open has ended, also when the wait for it is
        // given up: a connection destroyed under its open would leave that open (and its copy of
        // the settings, the password among them) waiting for good.
        auto attempt = [](std::shared_ptr<PgConnection> held, PgSettings settings, ProxyRoute way) -> QCoro::Task<> {
            co_await held->open(std::move(settings), std::move(way));
        };
        co_await withTimeout(attempt(connection, m_settings, route), kConnectLimit,
                             "no answer within " + std::to_string(kConnectLimit.count()) + " s");
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
        connection->abort();
    }
    if (!self)
        co_return;
    if (!failure.isEmpty()) {
        Log::debug(QStringLiteral("❌ Failed to connect to PostgreSQL: ") + failure);
        // Where the proxy cannot carry the log database (an HTTP proxy that opens tunnels to a
        // few ports only, say), it is said once per setting; the entries wait for a connection.
        if (route.kind != ProxyRoute::Kind::direct && m_proxyFailureTold != failure) {
            m_proxyFailureTold = failure;
            const QString through = route.viaProxy() ? QStringLiteral(" through the ") + route.forLog() : QString();
            Log::warning(QStringLiteral("The log database is not reached") + through + QStringLiteral(": ") + failure);
        }
        co_return;
    }
    m_connection = std::move(connection);
    Log::debug(QStringLiteral("✅ Connected to PostgreSQL"));
}

QString PostgresService::droppedLine(qint64 count) const
{
    return QStringLiteral("%1 earlier errors were dropped while the log database could not be reached (at most %2 wait)")
        .arg(count)
        .arg(m_maxBuffered);
}

void PostgresService::startFlushTimer()
{
    m_flushTimer.cancel();
    m_flushTimer = Clock::current().periodic(kFlushInterval, [this] {
        // A tick that comes while a flush still waits is skipped: one connection, no entry twice.
        if (!m_flushing)
            spawn(flushLogs());
    });
}

QCoro::Task<> PostgresService::flushLogs()
{
    if (m_buffer.empty() || m_closed)
        co_return;
    QPointer<PostgresService> self(this);
    m_flushing = true;
    const auto done = [self] {
        if (self)
            self->m_flushing = false;
    };

    co_await connectDb();
    if (!self)
        co_return;
    if (!isConnected() || m_closed) {
        done();
        co_return;
    }
    std::vector<Entry> batch(std::make_move_iterator(m_buffer.begin()), std::make_move_iterator(m_buffer.end()));
    m_buffer.clear();
    // Entries dropped since the last write: one row says how many, before the entries that stayed.
    const qint64 dropped = std::exchange(m_dropped, 0);
    if (dropped > 0)
        batch.insert(batch.begin(), Entry{droppedLine(dropped), std::nullopt});
    // The connection stays for the whole flush, whatever happens to the member meanwhile (a close).
    const std::shared_ptr<PgConnection> connection = m_connection;

    QString failure;
    bool signedOut = false;
    try {
        const std::optional<QString> principal = co_await m_store->read(StorageKeys::principalId, StoreOptions::session);
        if (!principal) {
            signedOut = true;
        } else {
            PgConnection& db = *connection;
            co_await db.execute(QStringLiteral("BEGIN"));
            try {
                for (const Entry& e : batch) {
                    std::vector<std::optional<QString>> row;
                    row.push_back(*principal);
                    row.push_back(QStringLiteral("error"));
                    row.push_back(e.message);
                    row.push_back(e.stack);
                    co_await db.execute(kInsert, std::move(row));
                }
                co_await db.execute(QStringLiteral("COMMIT"));
            } catch (...) {
                failure = exceptionText(std::current_exception());
            }
            if (!failure.isEmpty() && db.isOpen()) {
                try {
                    co_await db.execute(QStringLiteral("ROLLBACK"));
                } catch (...) {
                }
            }
        }
    } catch (...) {
        failure = exceptionText(std::current_exception());
    }
    if (!self)
        co_return;
    done();
    if (signedOut)
        co_return; // the batch is dropped
    if (!failure.isEmpty()) {
        Log::debug(QStringLiteral("❌ Failed to flush logs: ") + failure);
        // Back in front, the count of the dropped ones to the counter again (the row is made anew).
        const auto kept = batch.begin() + (dropped > 0 ? 1 : 0);
        m_dropped += dropped;
        m_buffer.insert(m_buffer.begin(), std::make_move_iterator(kept), std::make_move_iterator(batch.end()));
        trim();
        if (m_connection && !m_connection->isOpen())
            m_connection.reset();
        emit flushed(0, false);
        co_return;
    }
    Log::debug(QStringLiteral("📦 Inserted %1 logs to DB").arg(batch.size()));
    emit flushed(static_cast<int>(batch.size()), true);
}

QCoro::Task<> PostgresService::close()
{
    m_closed = true;
    m_flushTimer.cancel();
    if (m_connection) {
        m_connection->close();
        m_connection.reset();
    }
    Log::debug(QStringLiteral("🔌 Disconnected from PostgreSQL"));
    co_return;
}

void PostgresService::installSignalHandlers(PostgresService* service)
{
    // On SIGINT and SIGTERM the connection closes (after the application's own steps, such as
    // switching the node off); entries still queued are not written.
    QPointer<PostgresService> guard(service);
    Termination::addStep(100, [guard]() -> QCoro::Task<> {
        if (guard)
            co_await guard->close();
    });
}

} // namespace qn
