#include "feature/utils/timer_utils.h"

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

QString plural(qint64 value, const char* one, const char* many)
{
    return QString::number(value) + QLatin1Char(' ') + QString::fromLatin1(value == 1 ? one : many);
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
    const QString hm = QStringLiteral("H:") + twoDigits(span.hours) + QStringLiteral(" M:") + twoDigits(span.minutes);
    return hourly ? hm : QStringLiteral("D:") + twoDigits(span.days) + QLatin1Char(' ') + hm;
}

QString formatDurationHumanReadable(const std::optional<QString>& uptime)
{
    const std::optional<Span> span = parseUptime(uptime);
    if (!span)
        return QStringLiteral("0 days, 0 hrs, 0 mins");
    QStringList parts;
    if (span->days > 0)
        parts << plural(span->days, "day", "days");
    if (span->hours > 0)
        parts << plural(span->hours, "hr", "hrs");
    if (span->minutes > 0 || parts.isEmpty())
        parts << plural(span->minutes, "min", "mins");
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
