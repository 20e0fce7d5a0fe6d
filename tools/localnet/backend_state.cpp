#include "backend_state.h"

#include <QDateTime>

namespace localnet {

User BackendState::seededUser(const QString& principal, int rewardCount)
{
    User u;
    u.userData = {{"user_principal_id", principal.toStdString()}, {"balance", "1523.75"},       {"todaysEarnings", "12.5"},
                  {"referralCode", "QNL-7F3K"},                  {"totalReferral", "4"},        {"totalUptime", "123:45:06"},
                  {"todayUptime", "05:12:44"}};
    u.uptime = {{"totalUptime", "123:45:07"}, {"todayUptime", "05:12:45"}};
    u.chartRows = Json::array();
    const QDate today = QDate::currentDate();
    for (int i = 15; i >= 0; --i) {
        const double job = 2.0 + (i % 5);
        const double upt = 1.0 + (i % 3) * 0.5;
        u.chartRows.push_back({{"date", today.addDays(-i).toString(QStringLiteral("yyyy-MM-dd")).toStdString()},
                               {"jobRewards", job},
                               {"uptimeRewards", upt},
                               {"totalRewards", job + upt}});
    }
    u.rewards = Json::array();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (int i = 0; i < rewardCount; ++i) {
        Json r = {{"completeAt", now - qint64(i) * 3'600'000}, {"state", i % 7 == 0 ? "pending" : "completed"}, {"amount", 0.25 + (i % 4) * 0.25}};
        if (i % 3 != 0)
            r["job_id"] = "job-" + std::to_string(1000 + i);
        r["type"] = i % 5 == 4 ? "referral" : (i % 2 == 0 ? "job" : "uptime");
        u.rewards.push_back(r);
    }
    u.referralStats = {{"total_referral_rewards", 42.5}, {"this_week_referral_rewards", 3.25}, {"total_referrals", 4},
                       {"pending_referrals", 1},         {"qualified_referrals", 3},          {"l1_referral_rewards", 40.0}};
    return u;
}

} // namespace localnet
