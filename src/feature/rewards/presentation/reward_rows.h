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

// One item of the wide view's page navigation.
struct PageNavItem {
    enum class Kind { first, previous, page, ellipsis, next, last };
    Kind kind = Kind::page;
    int page = 0; // the page a tap asks for (none for an ellipsis)
    bool operator==(const PageNavItem&) const = default;
};

// The navigation for page `current` of `total`: first and previous from page 4 on, "..." when pages
// lie beyond the window current − 2 … current + 2, the window itself, then next and last while
// current is more than two before the end.
[[nodiscard]] QList<PageNavItem> pageNavigation(int current, int total);

} // namespace qn
