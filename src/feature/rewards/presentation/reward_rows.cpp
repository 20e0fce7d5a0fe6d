#include "feature/rewards/presentation/reward_rows.h"

#include <algorithm>

namespace qn {

QList<RewardHistoryEntity> visibleRewards(const QList<RewardHistoryEntity>& rows)
{
    QList<RewardHistoryEntity> shown;
    for (const RewardHistoryEntity& row : rows)
        if (row.amount > 0)
            shown << row;
    std::stable_sort(shown.begin(), shown.end(), [](const RewardHistoryEntity& a, const RewardHistoryEntity& b) { return a.completeAt > b.completeAt; });
    return shown;
}

RewardRowTexts rewardRowTexts(const RewardHistoryEntity& row)
{
    RewardRowTexts texts;
    texts.date = row.completeAt.toLocalTime().toString(QStringLiteral("MM/dd/yy HH:mm"));
    if (row.type == QLatin1String("uptime"))
        texts.type = QStringLiteral("Uptime Reward");
    else if (row.type == QLatin1String("referral"))
        texts.type = QStringLiteral("Referral Reward");
    else
        texts.type = QStringLiteral("Task Reward");
    texts.points = QString::number(row.amount, 'f', 3);
    texts.status = row.state.isEmpty() ? QString() : row.state.left(1).toUpper() + row.state.mid(1).toLower();
    return texts;
}

QList<PageNavItem> pageNavigation(int current, int total)
{
    using Kind = PageNavItem::Kind;
    // The page numbers come from the server: the window's ends are reckoned in 64 bits, as current ± 2
    // and total − 2 leave the int range at its ends. Every page put in an item fits an int.
    const qint64 at = current;
    const qint64 last = total;
    QList<PageNavItem> items;
    if (at > 3) {
        items << PageNavItem{Kind::first, 1} << PageNavItem{Kind::previous, current - 1};
    }
    if (at - 2 > 1)
        items << PageNavItem{Kind::ellipsis, 0};
    for (qint64 page = at - 2; page <= at + 2; ++page)
        if (page >= 1 && page <= last)
            items << PageNavItem{Kind::page, static_cast<int>(page)};
    if (at + 2 < last)
        items << PageNavItem{Kind::ellipsis, 0};
    if (at < last - 2)
        items << PageNavItem{Kind::next, current + 1} << PageNavItem{Kind::last, total};
    return items;
}

} // namespace qn
