#include "feature/widgets/sheet_handle.h"

#include "theme/palette.h"

#include <QPainter>

namespace qn {

SheetHandle::SheetHandle(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(40, 5);
}

void SheetHandle::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(AppColors::color(AppColors::sheetHandleGrey));
    p.drawRoundedRect(QRectF(rect()), 2.5, 2.5);
}

} // namespace qn
