#pragma once

#include <QColor>
#include <QString>

class QVBoxLayout;
class QWidget;

namespace qn {

class Panel;

// A card of a narrow page's list (reward history, activity): panel black with compact corners, and
// the column its parts go into.
struct ListCard {
    Panel* panel;
    QVBoxLayout* column;
};
[[nodiscard]] ListCard makeListCard(const QString& objectName, QWidget* parent);

// A status on a card: `text` in `tone` on a pill of the same tone at 20 percent; `maxLines` 0 wraps a
// long text.
[[nodiscard]] Panel* tintedPill(const QString& text, QRgb tone, QWidget* parent, int maxLines = 1);

} // namespace qn
