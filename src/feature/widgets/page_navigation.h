#pragma once

#include "feature/widgets/key_button.h"

#include <QList>
#include <QWidget>

#include <functional>

class QHBoxLayout;

namespace qn {
class ButtonIcon;
class TextView;
}

namespace qn {

// One item of a page navigation.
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

// One button of the page navigation: a page number (yellow and bold for the current page) or a
// first/previous/next/last chevron; at least 36 × 36, radius 6, a light veil while hovered or pressed.
class PageButton final : public KeyButton {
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

// The numbered page navigation of a wide table: its buttons in a row, rebuilt for each page shown.
class PageNavigationBar final : public QWidget {
    Q_OBJECT
public:
    // `onPage` gets the page a button asks for.
    explicit PageNavigationBar(std::function<void(int page)> onPage, QWidget* parent = nullptr);

    // Page `current` of `total` (none: no buttons).
    void show(int current, int total);
    void clear();
    [[nodiscard]] QList<PageButton*> buttons() const;
    // The navigation as shown, e.g. "first previous ... 2 3 4 5 6 ... next last".
    [[nodiscard]] QString text() const;

private:
    std::function<void(int)> m_onPage;
    QHBoxLayout* m_row;
};

// The narrow layout's previous or next arrow ("previousPage" / "nextPage"), running `action`.
ButtonIcon* pagingArrow(bool forward, std::function<void()> action, QWidget* parent);

// The narrow layout's paging bar: a one-pixel divider, then `leading` (when given) at the start and,
// at the end, the previous arrow, "current / total" and the next arrow. `onStep` gets -1 or +1.
class NarrowPagingBar final : public QWidget {
    Q_OBJECT
public:
    NarrowPagingBar(std::function<void(int step)> onStep, QWidget* leading, QWidget* parent);

    // Page `current` of `total`: the arrows only where there is a page to go to.
    void showPage(qint64 current, qint64 total);
    [[nodiscard]] ButtonIcon* previousButton() const { return m_previous; }
    [[nodiscard]] ButtonIcon* nextButton() const { return m_next; }
    [[nodiscard]] QString pageText() const;

private:
    ButtonIcon* m_previous;
    ButtonIcon* m_next;
    TextView* m_page;
};

} // namespace qn
