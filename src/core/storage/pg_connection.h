#pragma once

#include "core/async/wakeup.h"
#include "core/network/proxy.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

class QSocketNotifier;
struct pg_conn;

namespace qn {
class ProxyRelay;
}

namespace qn {

class PgError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct PgSettings {
    QString host;
    int port = 5432;
    QString database;
    QString user;
    QString password;
    QString sslMode = QStringLiteral("disable");
    // The CA bundle that "verify-ca" and "verify-full" check the server's certificate against.
    QString sslRootCert;
    QString applicationName = QStringLiteral("quenlonetwork");
};

// One PostgreSQL connection driven without blocking the event loop: libpq's non-blocking API, with
// socket notifiers waking the coroutine when the socket is ready. Host names are resolved
// asynchronously before libpq sees them. Through a proxy, libpq talks to a relay on the loopback
// that carries its one connection through the proxy (the host's name goes to the proxy; TLS and
// the certificate check stay libpq's, on the host's name).
class PgConnection final : public QObject {
public:
    PgConnection();
    ~PgConnection() override;

    // Opens the connection, the way `route` says (a proxy that cannot be used fails it, it never
    // goes direct instead). Throws PgError on failure or when `abort()` was called meanwhile.
    QCoro::Task<> open(PgSettings settings, ProxyRoute route = ProxyRoute::direct());
    [[nodiscard]] bool isOpen() const;

    // Runs one statement with text parameters (none = SQL NULL). Throws PgError.
    QCoro::Task<> execute(QString sql, std::vector<std::optional<QString>> parameters = {});

    // Stops whatever is waiting (it throws PgError) and closes the connection. An open() that waits
    // resumes on a later turn and ends: the caller keeps the connection until it has.
    void abort();
    void close();

    // How many open() calls of the process have not ended yet (each holds a copy of its settings,
    // the password among them).
    [[nodiscard]] static int opening();

private:
    QCoro::Task<> waitFor(bool read, bool write);
    void watch(bool read, bool write);
    void closeConnection();
    [[nodiscard]] QString lastError() const;

    pg_conn* m_conn = nullptr;
    std::unique_ptr<ProxyRelay> m_relay;
    int m_socket = -1;
    std::unique_ptr<QSocketNotifier> m_readNotifier;
    std::unique_ptr<QSocketNotifier> m_writeNotifier;
    bool m_aborted = false;
    bool m_opening = false;
    Wakeup m_wakeup;
};

} // namespace qn
