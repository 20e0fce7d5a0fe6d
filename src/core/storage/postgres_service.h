#pragma once

#include "core/async/clock.h"
#include "core/storage/pg_connection.h"

#include <QObject>

#include <chrono>
#include <deque>
#include <memory>
#include <optional>

namespace qn {

class SecureKeyValueStore;

// Sends the errors logged through Log::error to the table `logs` of the remote log database:
// buffered in memory, written every 5 seconds as one transaction tagged with the signed-in
// principal. Nothing it does blocks the event loop, and none of its failures reach a caller.
class PostgresService final : public QObject {
    Q_OBJECT
public:
    struct Entry {
        QString message;
        std::optional<QString> stack;
    };

    static constexpr std::chrono::seconds kFlushInterval{5};
    // A connection attempt that takes longer is given up and tried again at a later tick.
    static constexpr std::chrono::seconds kConnectLimit{10};
    // At most this many entries wait for the database (unless told otherwise); beyond it the oldest
    // are dropped and counted.
    static constexpr std::size_t kMaxBuffered = 1000;
    // An entry's message and stack are cut to this many characters.
    static constexpr qsizetype kMaxEntryText = 16 * 1024;
    // The row that says how many entries were dropped.
    [[nodiscard]] QString droppedLine(qint64 count) const;

    // The process-wide sink on the environment's database settings; created on first use.
    static PostgresService& instance();
    // The settings the environment gives.
    [[nodiscard]] static PgSettings environmentSettings();

    // Starts connecting at once. `handleSignals`: SIGINT and SIGTERM close the connection and end
    // the process with exit code 0 (the process-wide instance does this).
    // `maxBuffered`: the bound on waiting entries.
    PostgresService(PgSettings settings, std::shared_ptr<SecureKeyValueStore> store, bool handleSignals, std::size_t maxBuffered = kMaxBuffered);
    ~PostgresService() override;

    void addLog(QString message, std::optional<QString> stack);
    QCoro::Task<> close();

    [[nodiscard]] int buffered() const { return static_cast<int>(m_buffer.size()); }
    // Entries dropped since the last write.
    [[nodiscard]] qint64 dropped() const { return m_dropped; }
    [[nodiscard]] bool isConnected() const { return m_connection && m_connection->isOpen(); }
    // Whether the first connection attempt has ended (successfully or not) and the timer runs.
    [[nodiscard]] bool isStarted() const { return m_started; }
    [[nodiscard]] bool isFlushing() const { return m_flushing; }

signals:
    // After every flush that got as far as the database (committed or failed).
    void flushed(int written, bool ok);

private:
    QCoro::Task<> init();
    QCoro::Task<> connectDb();
    void startFlushTimer();
    QCoro::Task<> flushLogs();
    static void installSignalHandlers(PostgresService* service);
    void trim();

    PgSettings m_settings;
    std::shared_ptr<SecureKeyValueStore> m_store;
    bool m_handleSignals;
    std::shared_ptr<PgConnection> m_connection;
    std::deque<Entry> m_buffer;
    std::size_t m_maxBuffered;
    qint64 m_dropped = 0;
    TimerHandle m_flushTimer;
    bool m_flushing = false;
    bool m_started = false;
    bool m_closed = false;
    QString m_proxyFailureTold;
};

} // namespace qn
