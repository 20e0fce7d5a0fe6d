/*
 * Gives tests a direct view of the test PostgreSQL cluster through libpq, beside the code under
 * test. Set-up reads the cluster's directory and port from the environment and empties the logs
 * table, and the other methods rely on those two values. Each query opens and closes a connection
 * of its own, so it works again after the cluster was stopped and started. Results travel as one
 * separated string, which rows() splits back into fields.
 */
#include "pg_fixture.h"

#include <QProcess>

#include <libpq-fe.h>

namespace qn::test {

void PgFixture::SetUp()
{
    AppFixture::SetUp();
    m_dir = qEnvironmentVariable("QUENLO_TEST_PG_DIR");
    m_port = qEnvironmentVariableIntValue("QUENLO_TEST_PG_PORT");
    // The port reads as 0 when the variable is unset or not a number, so either missing value
    // skips the test.
    if (m_dir.isEmpty() || m_port == 0)
        GTEST_SKIP() << "needs the PostgreSQL cluster that scripts/test.sh starts";
    (void)query(QStringLiteral("TRUNCATE logs"));
}

PgSettings PgFixture::appSettings() const
{
    PgSettings s;
    s.host = QStringLiteral("127.0.0.1");
    s.port = m_port;
    s.database = QStringLiteral("quenlo_logs");
    s.user = QStringLiteral("quenlo_log_writer");
    s.password = QStringLiteral("localnet-only");
    s.applicationName = QStringLiteral("quenlonetwork-test");
    return s;
}

QString PgFixture::query(const QString& sql) const
{
    // libpq takes a host that begins with a slash as the directory of a Unix socket, so this goes
    // past the TCP address that appSettings() uses.
    const QByteArray info = QStringLiteral("host=%1 port=%2 dbname=quenlo_logs user=postgres").arg(m_dir).arg(m_port).toUtf8();
    PGconn* conn = PQconnectdb(info.constData());
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a function
    // that returns one.
    EXPECT_EQ(PQstatus(conn), CONNECTION_OK) << PQerrorMessage(conn);
    PGresult* result = PQexec(conn, sql.toUtf8().constData());
    EXPECT_TRUE(PQresultStatus(result) == PGRES_TUPLES_OK || PQresultStatus(result) == PGRES_COMMAND_OK) << PQresultErrorMessage(result);
    // Rows separated by RS (0x1e), fields by US (0x1f), SQL NULL as ETX (0x03).
    QStringList lines;
    for (int r = 0; r < PQntuples(result); ++r) {
        QStringList fields;
        for (int c = 0; c < PQnfields(result); ++c)
            fields << (PQgetisnull(result, r, c) ? QStringLiteral("\x03") : QString::fromUtf8(PQgetvalue(result, r, c)));
        lines << fields.join(QChar(0x1f));
    }
    PQclear(result);
    PQfinish(conn);
    return lines.join(QChar(0x1e));
}

std::vector<PgFixture::Row> PgFixture::rows() const
{
    std::vector<Row> out;
    // xmin is PostgreSQL's system column with the id of the inserting transaction: rows with equal
    // values were written together.
    const QString text = query(QStringLiteral("SELECT principal_id, log_level, message, stacktrace, xmin::text FROM logs ORDER BY id"));
    // Splitting an empty string gives one empty line, not none, and reading f[1] from it would run
    // past the end.
    if (text.isEmpty())
        return out;
    for (const QString& line : text.split(QChar(0x1e))) {
        const QStringList f = line.split(QChar(0x1f));
        out.push_back({f[0], f[1], f[2], f[3] == QStringLiteral("\x03") ? std::nullopt : std::optional<QString>(f[3]), f[4]});
    }
    return out;
}

int PgFixture::connectionsNamed(const QString& applicationName) const
{
    return query(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE application_name = '%1'").arg(applicationName)).toInt();
}

namespace {

void runCluster(const QString& command, const QString& dir)
{
    QProcess p;
    p.start(QStringLiteral(QUENLO_SOURCE_DIR "/scripts/pg_cluster.sh"), {command, dir});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

} // namespace

void PgFixture::clusterStop() const { runCluster(QStringLiteral("stop"), m_dir); }
void PgFixture::clusterStart() const { runCluster(QStringLiteral("start"), m_dir); }

} // namespace qn::test
