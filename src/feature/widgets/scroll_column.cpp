#include "feature/widgets/scroll_column.h"

#include "theme/palette.h"

#include <QScrollBar>
#include <QVBoxLayout>

namespace qn {

QString slimScrollBarStyle()
{
    // %1 handle, %2 handle under the pointer.
    return QStringLiteral(
               "QScrollArea { background: transparent; border: none; }"
               "QScrollArea > QWidget#qt_scrollarea_viewport { background: transparent; }"
               "QScrollBar:vertical { background: transparent; width: 8px; margin: 4px 2px 4px 0; }"
               "QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: 32px; }"
               "QScrollBar::handle:vertical:hover { background: %2; }"
               "QScrollBar:horizontal { background: transparent; height: 8px; margin: 0 4px 2px 4px; }"
               "QScrollBar::handle:horizontal { background: %1; border-radius: 3px; min-width: 32px; }"
               "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }"
               "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }")
        .arg(AppColors::css(AppColors::scrollHandleWhite), AppColors::css(AppColors::scrollHandleHoverWhite));
}

ScrollColumn::ScrollColumn(QMargins margins, QWidget* parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes to the controls in the column (the column scrolls to the one that takes focus), not
    // to the column itself.
    setFocusPolicy(Qt::NoFocus);
    setStyleSheet(slimScrollBarStyle());
    viewport()->setAutoFillBackground(false);
    auto* body = new QWidget;
    body->setAttribute(Qt::WA_TranslucentBackground);
    body->setAutoFillBackground(false);
    m_column = new QVBoxLayout(body);
    m_column->setContentsMargins(margins);
    m_column->setSpacing(0);
    setWidget(body);
    body->setAutoFillBackground(false); // setWidget() turned it on
}

} // namespace qn
