#pragma once

#include "feature/rewards/presentation/reward_state.h"
#include "feature/widgets/text_table.h"

#include <QWidget>

#include <functional>

class QScrollArea;

namespace qn {

class Dropdown;
class PageButton;
class PageNavigationBar;
class RewardTableBody;
class TextView;

using PageChange = std::function<void(int page, int rows)>;

// The wide reward history: a table with a fixed header (Date, Reward Type, Reward Points, Status)
// and, once a page has loaded, the rows-per-page drop-down and the numbered page navigation.
class RewardHistoryView final : public QWidget {
    Q_OBJECT
public:
    RewardHistoryView(PageChange onPageChange, QWidget* parent = nullptr);

    void setState(const RewardState& state);
    [[nodiscard]] RewardTableBody* table() const { return m_body; }
    [[nodiscard]] Dropdown* rowsPerPage() const { return m_rows; }
    [[nodiscard]] QList<PageButton*> pageButtons() const;
    // The navigation as shown, e.g. "first previous ... 2 3 4 5 6 ... next last".
    [[nodiscard]] QString navigationText() const;
    [[nodiscard]] TextView* failureNotice() const { return m_failure; }
    [[nodiscard]] QWidget* pagingBar() const { return m_pagingBar; }

private:
    void rebuildNavigation(const RewardState& state);

    PageChange m_onPageChange;
    TextView* m_failure;
    RewardTableBody* m_body;
    QScrollArea* m_scroll;
    QWidget* m_divider;
    QWidget* m_pagingBar;
    Dropdown* m_rows;
    PageNavigationBar* m_navigation;
    std::optional<HistoryPagination> m_shownPagination;
    int m_shownLimit = -1;
};

// The table's rows: one row per reward (Date, Reward Type, Reward Points, Status), or the "No
// reward history found" row.
class RewardTableBody final : public TextTableBody {
    Q_OBJECT
public:
    explicit RewardTableBody(QWidget* parent = nullptr);

    void setRows(const QList<RewardHistoryEntity>& rows);
    [[nodiscard]] const QList<RewardHistoryEntity>& rows() const { return m_rows; }

private:
    QList<RewardHistoryEntity> m_rows;
};

} // namespace qn
