#pragma once

#include <QString>

namespace qn {

// The chart's short number text: "0" for zero or less; from 1000 on in thousands with "k" ("1k",
// "1.5k", "1.23k"); otherwise two decimals, or none when they are ".00" ("7", "12.50").
[[nodiscard]] QString formatNumber(double value);

// One line of a bar's breakdown: "label: value", followed by a line break when `isNewLine`.
[[nodiscard]] QString tooltipItem(const QString& label, const QString& value, bool isNewLine = true);

} // namespace qn
