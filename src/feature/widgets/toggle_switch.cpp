#include "feature/widgets/toggle_switch.h"

#include "theme/palette.h"

#include <QPainter>
#include <QPainterPath>

namespace qn {

ToggleSwitch::ToggleSwitch(QWidget* parent, bool onDark)
    : KeyButton(parent)
    , m_onDark(onDark)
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
    if (m_onDark) {
        const QColor yellow = AppColors::color(AppColors::accentYellow);
        p.fillPath(path, isChecked() ? yellow : AppColors::color(AppColors::iconCircleGrey));
        if (hasFocus()) {
            p.setPen(QPen(AppColors::color(AppColors::switchFocusRingOnDark), 2));
            p.drawPath(path);
        }
        const qreal d = track.height() - 8;
        const qreal cx = isChecked() ? track.right() - 4 - d / 2 : track.left() + 4 + d / 2;
        p.setPen(Qt::NoPen);
        p.setBrush(isChecked() ? QColor(Qt::black) : AppColors::color(AppColors::mutedGrey));
        p.drawEllipse(QPointF(cx, track.center().y()), d / 2, d / 2);
        return;
    }
    // On a white sheet: a borderless light-grey track that turns yellow when on, with a white knob.
    p.fillPath(path, AppColors::color(isChecked() ? AppColors::accentYellow : AppColors::lightTrackGrey));
    if (hasFocus()) {
        p.setPen(QPen(AppColors::color(AppColors::switchFocusRingOnLight), 2));
        p.drawPath(path);
    }
    const qreal d = track.height() - 6;
    const qreal cx = isChecked() ? track.right() - 3 - d / 2 : track.left() + 3 + d / 2;
    p.setPen(QPen(AppColors::color(AppColors::switchKnobEdge), 1));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(cx, track.center().y()), d / 2, d / 2);
}

} // namespace qn
