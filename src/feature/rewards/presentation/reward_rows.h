#pragma once

#include "feature/node/data/reward_history.h"

#include <QList>
#include <QString>

namespace qn {

// The texts of one reward row.
struct RewardRowTexts {
    QString date;   // "MM/dd/yy HH:mm"
    QString type;   // "Uptime Reward", "Referral Reward" or "Task Reward"
    QString points; // three decimals
    QString status; // first letter upper case, the rest lower case
};

// The rows a page shows: amounts above 0 only, newest first.
[[nodiscard]] QList<RewardHistoryEntity> visibleRewards(const QList<RewardHistoryEntity>& rows);
[[nodiscard]] RewardRowTexts rewardRowTexts(const RewardHistoryEntity& row);



} // namespace qn
