#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace qn {

// The day text of a date-time in its own time zone: year as is, month and day with two digits
// ("2025-03-07").
[[nodiscard]] QString normalizeDate(const QDateTime& dateTime);

// An uptime text "hours:minutes:seconds" (hours without a day limit) as "D:01 H:03 M:05", or
// "H:03 M:05" when `hourly`. Absent, empty or malformed texts give the zero form.
[[nodiscard]] QString formatDuration(const std::optional<QString>& uptime, bool hourly = false);

// The same uptime as "1 day, 3 hrs, 5 mins"; "0 days, 0 hrs, 0 mins" when absent or malformed.
[[nodiscard]] QString formatDurationHumanReadable(const std::optional<QString>& uptime);

// An ISO 8601 date or date-time text as "MM/dd/yy"; a text that does not parse comes back unchanged.
[[nodiscard]] QString stringDateToString(const QString& date);

} // namespace qn
