#include "feature/rewards/presentation/reward_rows.h"

#include <QCoreApplication>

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
        texts.type = QCoreApplication::translate("Rewards", "Uptime Reward");
    else if (row.type == QLatin1String("referral"))
        texts.type = QCoreApplication::translate("Rewards", "Referral Reward");
    else
        texts.type = QCoreApplication::translate("Rewards", "Task Reward");
    texts.points = QString::number(row.amount, 'f', 3);
    texts.status = row.state.isEmpty() ? QString() : row.state.left(1).toUpper() + row.state.mid(1).toLower();
    // The backend's states that the app knows read in the user's language; others as they came.
    if (texts.status == QLatin1String("Completed"))
        texts.status = QCoreApplication::translate("Rewards", "Completed");
    else if (texts.status == QLatin1String("Pending"))
        texts.status = QCoreApplication::translate("Rewards", "Pending");
    else if (texts.status == QLatin1String("Failed"))
        texts.status = QCoreApplication::translate("Rewards", "Failed");
    return texts;
}

} // namespace qn
