#include "feature/referral/data/referral_stats_entity.h"

#include "core/network/json_reader.h"

namespace qn {

ReferralStatsEntity ReferralStatsEntity::fromJson(const nlohmann::ordered_json& j)
{
    json::requireObject(j, "referral stats");
    ReferralStatsEntity e;
    e.totalReferralRewards = json::optionalNumber(j, "total_referral_rewards").value_or(0.0);
    e.thisWeekReferralRewards = json::optionalNumber(j, "this_week_referral_rewards").value_or(0.0);
    e.totalReferrals = json::optionalTruncated(j, "total_referrals").value_or(0);
    e.pendingReferrals = json::optionalTruncated(j, "pending_referrals").value_or(0);
    e.qualifiedReferrals = json::optionalTruncated(j, "qualified_referrals").value_or(0);
    e.l1ReferralRewards = json::optionalNumber(j, "l1_referral_rewards").value_or(0.0);
    return e;
}

nlohmann::ordered_json ReferralStatsEntity::toJson() const
{
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["total_referral_rewards"] = totalReferralRewards;
    j["this_week_referral_rewards"] = thisWeekReferralRewards;
    j["total_referrals"] = totalReferrals;
    j["pending_referrals"] = pendingReferrals;
    j["qualified_referrals"] = qualifiedReferrals;
    j["l1_referral_rewards"] = l1ReferralRewards;
    return j;
}

} // namespace qn
