#pragma once

#include "feature/rewards/presentation/reward_history_view.h"

#include <QWidget>

class QVBoxLayout;

namespace qn {

class ButtonIcon;
class NarrowPagingBar;
class Dropdown;
class TextView;

// The narrow reward history: one card per reward and previous/next arrows.
class MobileRewardHistoryView final : public QWidget {
    Q_OBJECT
public:
    MobileRewardHistoryView(PageChange onPageChange, QWidget* parent = nullptr);

    void setState(const RewardState& state);
    [[nodiscard]] int cardCount() const;
    [[nodiscard]] QString pageText() const;
    [[nodiscard]] ButtonIcon* previousButton() const;
    [[nodiscard]] ButtonIcon* nextButton() const;
    [[nodiscard]] Dropdown* rowsPerPage() const { return m_rows; }
    [[nodiscard]] TextView* emptyText() const { return m_empty; }

private:
    PageChange m_onPageChange;
    QVBoxLayout* m_cards;
    TextView* m_empty;
    TextView* m_failure;
    NarrowPagingBar* m_paging;
    Dropdown* m_rows;
    std::optional<HistoryPagination> m_pagination;
};

} // namespace qn
