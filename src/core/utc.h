#pragma once

// Moments in UTC as the app writes them ("…Z" in ISO text), in every Qt version: Qt 6.5 names UTC
// with a time zone of its own and deprecates the time-spec forms, which earlier versions need (their
// QTimeZone::utc() is a zone called UTC, written "+00:00").

#include <QDateTime>
#include <QTimeZone>

namespace qn {

[[nodiscard]] inline QDateTime utcFromMSecs(qint64 msecsSinceEpoch)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    return QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch, QTimeZone(QTimeZone::UTC));
#else
    return QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch, Qt::UTC);
#endif
}

[[nodiscard]] inline QDateTime utcAt(QDate date, QTime time)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    return QDateTime(date, time, QTimeZone(QTimeZone::UTC));
#else
    return QDateTime(date, time, Qt::UTC);
#endif
}

} // namespace qn
