#pragma once

#include "feature/rewards/presentation/reward_rows.h"

#include <QAbstractButton>

namespace qn {

// One button of the page navigation: a page number (yellow and bold for the current page) or a
// first/previous/next/last chevron; at least 36 × 36, radius 6, a light veil while hovered or pressed.
class PageButton final : public QAbstractButton {
    Q_OBJECT
public:
    PageButton(PageNavItem item, bool current, QWidget* parent = nullptr);

    [[nodiscard]] const PageNavItem& item() const { return m_item; }
    [[nodiscard]] bool isCurrent() const { return m_current; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PageNavItem m_item;
    bool m_current;
};

} // namespace qn
