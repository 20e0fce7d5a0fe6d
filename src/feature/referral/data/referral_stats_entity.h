#pragma once

#include <nlohmann/json.hpp>

#include <QtGlobal>

namespace qn {

struct ReferralStatsEntity {
    double totalReferralRewards = 0;
    double thisWeekReferralRewards = 0;
    qint64 totalReferrals = 0;
    qint64 pendingReferrals = 0;
    qint64 qualifiedReferrals = 0;
    double l1ReferralRewards = 0;

    bool operator==(const ReferralStatsEntity&) const = default;

    // Every key optional: a number or null, 0 when absent or null. Throws ResponseShapeError.
    [[nodiscard]] static ReferralStatsEntity fromJson(const nlohmann::ordered_json& json);
    [[nodiscard]] nlohmann::ordered_json toJson() const;
};

} // namespace qn
