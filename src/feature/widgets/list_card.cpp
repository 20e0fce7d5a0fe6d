#include "feature/widgets/list_card.h"

#include "feature/widgets/panel.h"
#include "feature/widgets/text_view.h"
#include "theme/metrics.h"
#include "theme/palette.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace qn {

ListCard makeListCard(const QString& objectName, QWidget* parent)
{
    auto* card = new Panel(AppColors::color(AppColors::panelBlack), Metrics::compactCardRadius, parent);
    card->setObjectName(objectName);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(Metrics::listGap);
    return {card, column};
}

Panel* tintedPill(const QString& text, QRgb tone, QWidget* parent, int maxLines)
{
    auto* pill = new Panel(AppColors::withOpacity(tone, 0.2), Metrics::chipRadius, parent);
    auto* pillRow = new QHBoxLayout(pill);
    pillRow->setContentsMargins(10, 4, 10, 4); // the text clear of the pill's rounded ends
    auto* label = new TextView(text, labelRegular(TextSize::caption, AppColors::color(tone)), pill);
    if (maxLines != 1)
        label->setMaxLines(maxLines);
    pillRow->addWidget(label);
    return pill;
}

} // namespace qn
