#include "core/platform/session_cookies.h"

#include "core/log/log.h"
#include "core/utc.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QNetworkCookie>

#include <sqlite3.h>

namespace qn::sessionCookies {

namespace {

// From the engine's epoch (1601-01-01) to the Unix one, in milliseconds.
constexpr qint64 kWindowsEpochOffsetMs = 11644473600000;

} // namespace

bool onHost(const QNetworkCookie& cookie, const QUrl& origin)
{
    QString domain = cookie.domain().toLower();
    if (domain.startsWith(QLatin1Char('.')))
        domain.remove(0, 1);
    const QString host = origin.host().toLower();
    return !host.isEmpty() && (domain == host || domain.endsWith(QLatin1Char('.') + host));
}

QByteArrayList read(const QString& folder, const QUrl& origin)
{
    // The engine hands out no list of the cookies it keeps (only changes as they happen): they are read from
    // its cookie database, where they are written in the clear (no system keyring is asked to seal them).
    // Without locking: the engine keeps the database open while it runs.
    const QString path = QDir(folder).filePath(QStringLiteral("Cookies"));
    if (!QFile::exists(path))
        return {};
    const QByteArray uri = QUrl::fromLocalFile(path).toEncoded() + "?immutable=1";
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
        Log::error(QStringLiteral("The browser's cookie database cannot be read: %1").arg(QString::fromUtf8(sqlite3_errmsg(db))));
        sqlite3_close(db);
        return {};
    }
    sqlite3_stmt* rows = nullptr;
    const char* query = "SELECT host_key, name, value, path, expires_utc, is_secure, "
                        "is_httponly, length(encrypted_value) FROM cookies";
    QByteArrayList found;
    int sealed = 0;
    if (sqlite3_prepare_v2(db, query, -1, &rows, nullptr) == SQLITE_OK) {
        const auto text = [&rows](int column) {
            return QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(rows, column)), sqlite3_column_bytes(rows, column));
        };
        while (sqlite3_step(rows) == SQLITE_ROW) {
            QNetworkCookie cookie(text(1), text(2));
            cookie.setDomain(QString::fromUtf8(text(0)));
            cookie.setPath(QString::fromUtf8(text(3)));
            // Microseconds since 1601; none for a cookie of the session.
            const qint64 expires = sqlite3_column_int64(rows, 4);
            if (expires > 0)
                cookie.setExpirationDate(utcFromMSecs(expires / 1000 - kWindowsEpochOffsetMs));
            cookie.setSecure(sqlite3_column_int(rows, 5) != 0);
            cookie.setHttpOnly(sqlite3_column_int(rows, 6) != 0);
            if (!onHost(cookie, origin))
                continue;
            if (cookie.value().isEmpty() && sqlite3_column_int(rows, 7) > 0) {
                ++sealed;
                continue;
            }
            found.append(cookie.toRawForm(QNetworkCookie::Full));
        }
    } else {
        Log::error(QStringLiteral("The browser's cookie database is not as expected: %1").arg(QString::fromUtf8(sqlite3_errmsg(db))));
    }
    sqlite3_finalize(rows);
    sqlite3_close(db);
    if (sealed > 0)
        Log::warning(QStringLiteral("%1 cookies of the X web session are sealed by "
                                    "the system and cannot be carried")
                         .arg(sealed));
    return found;
}

} // namespace qn::sessionCookies
