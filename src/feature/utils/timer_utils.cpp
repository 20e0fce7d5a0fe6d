#include "feature/utils/timer_utils.h"

#include <QCoreApplication>
#include <QStringList>

namespace qn {

namespace {

struct Span {
    qint64 days = 0;
    qint64 hours = 0;
    qint64 minutes = 0;
};

// Days, hours (mod 24) and minutes (mod 60) of an uptime text, or none when it is not three parts.
std::optional<Span> parseUptime(const std::optional<QString>& uptime)
{
    if (!uptime || uptime->isEmpty())
        return std::nullopt;
    const QStringList parts = uptime->split(QLatin1Char(':'));
    if (parts.size() != 3)
        return std::nullopt;
    auto number = [](const QString& text) -> qint64 {
        bool ok = false;
        const qint64 value = text.toLongLong(&ok);
        // Anything beyond a few thousand years of seconds is not an uptime.
        return ok && value > -1'000'000'000'000LL && value < 1'000'000'000'000LL ? value : 0;
    };
    const qint64 total = number(parts[0]) * 3600 + number(parts[1]) * 60 + number(parts[2]);
    auto floorDiv = [](qint64 a, qint64 b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    auto floorMod = [](qint64 a, qint64 b) { return ((a % b) + b) % b; };
    Span span;
    span.days = floorDiv(total, 86400);
    span.hours = floorMod(floorDiv(total, 3600), 24);
    span.minutes = floorMod(floorDiv(total, 60), 60);
    return span;
}

QString twoDigits(qint64 value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

// "1 day", "2 days": the number and the word for one or for more (in English and German the same rule).
QString plural(qint64 value, const QString& one, const QString& many) { return QString::number(value) + QLatin1Char(' ') + (value == 1 ? one : many); }

QString uptimeDays(qint64 n)
{
    return plural(n, QCoreApplication::translate("Dashboard", "day", "uptime: 1 day"), QCoreApplication::translate("Dashboard", "days", "uptime: 2 days"));
}
QString uptimeHours(qint64 n)
{
    return plural(n, QCoreApplication::translate("Dashboard", "hr", "uptime: 1 hour"), QCoreApplication::translate("Dashboard", "hrs", "uptime: 2 hours"));
}
QString uptimeMinutes(qint64 n)
{
    return plural(n, QCoreApplication::translate("Dashboard", "min", "uptime: 1 minute"), QCoreApplication::translate("Dashboard", "mins", "uptime: 2 minutes"));
}

} // namespace

QString normalizeDate(const QDateTime& dateTime)
{
    const QDate d = dateTime.date();
    return QString::number(d.year()) + QLatin1Char('-') + twoDigits(d.month()) + QLatin1Char('-') + twoDigits(d.day());
}

QString formatDuration(const std::optional<QString>& uptime, bool hourly)
{
    const Span span = parseUptime(uptime).value_or(Span{});
    // The letters are the user's language's (D, H, M in English).
    if (hourly)
        return QCoreApplication::translate("Dashboard", "H:%1 M:%2", "uptime: hours and minutes").arg(twoDigits(span.hours), twoDigits(span.minutes));
    return QCoreApplication::translate("Dashboard", "D:%1 H:%2 M:%3", "uptime: days, hours and minutes")
        .arg(twoDigits(span.days), twoDigits(span.hours), twoDigits(span.minutes));
}

QString formatDurationHumanReadable(const std::optional<QString>& uptime)
{
    const std::optional<Span> span = parseUptime(uptime);
    if (!span)
        return QStringList{uptimeDays(0), uptimeHours(0), uptimeMinutes(0)}.join(QStringLiteral(", "));
    QStringList parts;
    if (span->days > 0)
        parts << uptimeDays(span->days);
    if (span->hours > 0)
        parts << uptimeHours(span->hours);
    if (span->minutes > 0 || parts.isEmpty())
        parts << uptimeMinutes(span->minutes);
    return parts.join(QStringLiteral(", "));
}

QString stringDateToString(const QString& date)
{
    const QString text = date.trimmed();
    QDate day;
    if (text.size() == 10)
        day = QDate::fromString(text, Qt::ISODate);
    if (!day.isValid()) {
        const QDateTime dateTime = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (dateTime.isValid())
            day = dateTime.date();
    }
    if (!day.isValid())
        return date;
    return day.toString(QStringLiteral("MM/dd/yy"));
}

} // namespace qn
