#pragma once

#include "feature/rewards/presentation/reward_state.h"

#include <QWidget>

#include <array>

#include <functional>

class QHBoxLayout;
class QScrollArea;

namespace qn {

class Dropdown;
class PageButton;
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
    QHBoxLayout* m_navigation;
    std::optional<HistoryPagination> m_shownPagination;
    int m_shownLimit = -1;
};

// The table's rows, painted: one row per reward, or the "No reward history found" row.
class RewardTableBody final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 52;
    // Relative widths of Date, Reward Type, Reward Points and Status.
    static constexpr std::array<qreal, 4> kWeights{1.2, 1, 0.67, 0.67};

    explicit RewardTableBody(QWidget* parent = nullptr);

    void setRows(const QList<RewardHistoryEntity>& rows);
    [[nodiscard]] const QList<RewardHistoryEntity>& rows() const { return m_rows; }
    // The texts of row `index` (or of the empty row when there are no rows), cell by cell.
    [[nodiscard]] QStringList cellTexts(int index) const;
    [[nodiscard]] QSize sizeHint() const override;
    // Left edges of the four columns in a table of `width`.
    [[nodiscard]] static std::array<qreal, 5> columnEdges(qreal width);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<RewardHistoryEntity> m_rows;
};

} // namespace qn
