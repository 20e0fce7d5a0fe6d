#pragma once

namespace qn {

// Assistive technology reads the reward chart as a table: one row per day, its day and its points.
void installRewardChartAccessibility();

} // namespace qn
