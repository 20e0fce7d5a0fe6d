#include "core/storage/pg_connection.h"

#include "core/network/proxy_relay.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QSocketNotifier>

#include <libpq-fe.h>

namespace qn {

namespace {

int openCalls = 0;

// Counts an open() for as long as its frame lives.
struct OpenCall {
    bool& opening;
    explicit OpenCall(bool& flag)
        : opening(flag)
    {
        ++openCalls;
        opening = true;
    }
    ~OpenCall()
    {
        --openCalls;
        opening = false;
    }
    OpenCall(const OpenCall&) = delete;
    OpenCall& operator=(const OpenCall&) = delete;
};

} // namespace

int PgConnection::opening() { return openCalls; }

PgConnection::PgConnection() = default;

PgConnection::~PgConnection() { close(); }

bool PgConnection::isOpen() const { return m_conn && PQstatus(m_conn) == CONNECTION_OK && !m_aborted; }

QString PgConnection::lastError() const
{
    return m_conn ? QString::fromUtf8(PQerrorMessage(m_conn)).trimmed() : QStringLiteral("no connection");
}

void PgConnection::watch(bool read, bool write)
{
    const int socket = m_conn ? PQsocket(m_conn) : -1;
    if (socket != m_socket) {
        m_readNotifier.reset();
        m_writeNotifier.reset();
        m_socket = socket;
        if (socket >= 0) {
            m_readNotifier = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Read);
            m_writeNotifier = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Write);
            connect(m_readNotifier.get(), &QSocketNotifier::activated, this, [this] { m_wakeup.notify(); });
            connect(m_writeNotifier.get(), &QSocketNotifier::activated, this, [this] { m_wakeup.notify(); });
        }
    }
    if (m_readNotifier)
        m_readNotifier->setEnabled(read);
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(write);
}

QCoro::Task<> PgConnection::waitFor(bool read, bool write)
{
    if (m_aborted)
        throw PgError("connection aborted");
    watch(read, write);
    if (m_socket < 0)
        throw PgError("connection has no socket");
    co_await m_wakeup.wait();
    watch(false, false);
    if (m_aborted)
        throw PgError("connection aborted");
}

QCoro::Task<> PgConnection::open(PgSettings settings, ProxyRoute route)
{
    close();
    m_aborted = false;
    const OpenCall call(m_opening);
    if (route.kind == ProxyRoute::Kind::unusable)
        throw PgError("the proxy setting cannot be used: " + route.problem.toStdString());

    // libpq would resolve a host name with a blocking call: resolve it here, then give it the address.
    QString address = settings.host;
    int port = settings.port;
    if (route.viaProxy()) {
        m_relay = std::make_unique<ProxyRelay>(route, settings.host, static_cast<quint16>(settings.port));
        try {
            co_await m_relay->open();
        } catch (const ProxyRelayError& e) {
            m_relay.reset();
            throw PgError(e.what());
        }
        address = QStringLiteral("127.0.0.1");
        port = m_relay->port();
    } else if (QHostAddress(settings.host).isNull()) {
        QHostInfo info;
        bool resolved = false;
        const int lookup = QHostInfo::lookupHost(settings.host, this, [this, &info, &resolved](const QHostInfo& result) {
            info = result;
            resolved = true;
            m_wakeup.notify();
        });
        while (!resolved && !m_aborted)
            co_await m_wakeup.wait();
        if (!resolved) {
            QHostInfo::abortHostLookup(lookup);
            throw PgError("connection aborted");
        }
        if (info.error() != QHostInfo::NoError || info.addresses().isEmpty())
            throw PgError("could not resolve " + settings.host.toStdString() + ": " + info.errorString().toStdString());
        address = info.addresses().constFirst().toString();
    }
    if (m_aborted)
        throw PgError("connection aborted");

    const QByteArray host = settings.host.toUtf8(), hostaddr = address.toUtf8(), portText = QByteArray::number(port),
                     db = settings.database.toUtf8(), user = settings.user.toUtf8(), password = settings.password.toUtf8(),
                     ssl = settings.sslMode.toUtf8(), app = settings.applicationName.toUtf8(), rootCert = settings.sslRootCert.toUtf8();
    // The root certificates only when named: libpq's own default (~/.postgresql/root.crt) otherwise.
    const char* keys[] = {"host", "hostaddr", "port", "dbname", "user", "password", "sslmode", "application_name",
                          rootCert.isEmpty() ? nullptr : "sslrootcert", nullptr};
    const char* values[] = {host.constData(), hostaddr.constData(), portText.constData(), db.constData(), user.constData(),
                            password.constData(), ssl.constData(), app.constData(), rootCert.constData(), nullptr};
    m_conn = PQconnectStartParams(keys, values, 0);
    if (!m_conn)
        throw PgError("out of memory");
    if (PQstatus(m_conn) == CONNECTION_BAD) {
        const std::string error = lastError().toStdString();
        close();
        throw PgError(error);
    }
    if (m_relay)
        m_relay->acceptFrom(ProxyRelay::localPortOf(PQsocket(m_conn)));
    PostgresPollingStatusType status = PGRES_POLLING_WRITING;
    while (status != PGRES_POLLING_OK) {
        if (status == PGRES_POLLING_FAILED) {
            const std::string error = lastError().toStdString();
            close();
            throw PgError(error);
        }
        co_await waitFor(status == PGRES_POLLING_READING, status == PGRES_POLLING_WRITING);
        status = PQconnectPoll(m_conn);
    }
    PQsetnonblocking(m_conn, 1);
}

QCoro::Task<> PgConnection::execute(QString sql, std::vector<std::optional<QString>> parameters)
{
    if (!isOpen())
        throw PgError("not connected");
    std::vector<QByteArray> storage;
    std::vector<const char*> values;
    storage.reserve(parameters.size());
    for (const auto& p : parameters) {
        if (p) {
            storage.push_back(p->toUtf8());
            values.push_back(storage.back().constData());
        } else {
            values.push_back(nullptr);
        }
    }
    const QByteArray text = sql.toUtf8();
    if (!PQsendQueryParams(m_conn, text.constData(), static_cast<int>(values.size()), nullptr, values.data(), nullptr, nullptr, 0))
        throw PgError(lastError().toStdString());
    int flushed;
    while ((flushed = PQflush(m_conn)) == 1) {
        co_await waitFor(true, true);
        if (!PQconsumeInput(m_conn))
            throw PgError(lastError().toStdString());
    }
    if (flushed < 0)
        throw PgError(lastError().toStdString());

    std::string failure;
    for (;;) {
        while (PQisBusy(m_conn)) {
            co_await waitFor(true, false);
            if (!PQconsumeInput(m_conn))
                throw PgError(lastError().toStdString());
        }
        PGresult* result = PQgetResult(m_conn);
        if (!result)
            break;
        const ExecStatusType status = PQresultStatus(result);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && failure.empty())
            failure = QString::fromUtf8(PQresultErrorMessage(result)).trimmed().toStdString();
        PQclear(result);
    }
    if (!failure.empty())
        throw PgError(failure);
}

void PgConnection::abort()
{
    m_aborted = true;
    if (m_relay)
        m_relay->abort();
    m_wakeup.notify();
    // An open() that waits for the relay resumes through it: the relay goes when that open ends.
    closeConnection();
    if (!m_opening)
        m_relay.reset();
}

void PgConnection::close()
{
    closeConnection();
    m_relay.reset();
}

void PgConnection::closeConnection()
{
    m_readNotifier.reset();
    m_writeNotifier.reset();
    m_socket = -1;
    if (m_conn) {
        PQfinish(m_conn);
        m_conn = nullptr;
    }
}

} // namespace qn
