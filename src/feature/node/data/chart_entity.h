#pragma once

#include <QString>

#include <nlohmann/json.hpp>

namespace qn {

// One bar of the reward chart.
struct ChartEntity {
    QString date; // day text, normalizeDate form
    double jobRewards = 0;
    double uptimeRewards = 0;
    double totalRewards = 0;

    bool operator==(const ChartEntity&) const = default;

    [[nodiscard]] static ChartEntity fromJson(const nlohmann::ordered_json& json);
    [[nodiscard]] nlohmann::ordered_json toJson() const;
    // A bar of this date with no rewards.
    [[nodiscard]] static ChartEntity filler(const QString& date) { return {date, 0.0, 0.0, 0.0}; }
};

} // namespace qn
