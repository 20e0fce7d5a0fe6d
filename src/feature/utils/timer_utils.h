#pragma once

#include <QDateTime>
#include <QString>

namespace qn {

// The day text of a date-time in its own time zone: year as is, month and day with two digits
// ("2025-03-07").
[[nodiscard]] QString normalizeDate(const QDateTime& dateTime);

} // namespace qn
