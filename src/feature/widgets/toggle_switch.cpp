#include "feature/widgets/toggle_switch.h"

#include "app/theme/palette.h"

#include <QPainter>
#include <QPainterPath>

namespace qn {

ToggleSwitch::ToggleSwitch(QWidget* parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(sizeHint());
}

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath path;
    path.addRoundedRect(track, track.height() / 2, track.height() / 2);
    if (isChecked()) {
        p.fillPath(path, QColor(0x1F, 0x1F, 0x1F));
    } else {
        p.fillPath(path, QColor(0xE6, 0xE6, 0xE6));
        p.setPen(QPen(QColor(0x79, 0x79, 0x79), 2));
        p.drawPath(path);
    }
    if (hasFocus()) {
        p.setPen(QPen(QColor(0x1F, 0x1F, 0x1F, 90), 2));
        p.drawPath(path);
    }
    const qreal d = isChecked() ? track.height() - 8 : track.height() - 14;
    const qreal cx = isChecked() ? track.right() - 4 - d / 2 : track.left() + 7 + d / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? AppColors::color(AppColors::accentYellow) : QColor(0x79, 0x79, 0x79));
    p.drawEllipse(QPointF(cx, track.center().y()), d / 2, d / 2);
}

} // namespace qn
