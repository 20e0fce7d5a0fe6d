#include "feature/utils/timer_utils.h"

namespace qn {

QString normalizeDate(const QDateTime& dateTime)
{
    const QDate d = dateTime.date();
    return QString::number(d.year()) + QLatin1Char('-') + QStringLiteral("%1").arg(d.month(), 2, 10, QLatin1Char('0')) + QLatin1Char('-')
        + QStringLiteral("%1").arg(d.day(), 2, 10, QLatin1Char('0'));
}

} // namespace qn
