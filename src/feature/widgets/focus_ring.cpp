#include "feature/widgets/focus_ring.h"

#include "theme/palette.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace qn {

FocusRing* FocusRing::attach(QWidget* target, int radius) { return new FocusRing(target, radius); }

FocusRing::FocusRing(QWidget* target, int radius)
    : QWidget(target)
    , m_target(target)
    , m_radius(radius)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    target->installEventFilter(this);
    hide();
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_target) {
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut:
        case QEvent::Resize:
        case QEvent::ChildAdded: // above whatever the target shows
            setGeometry(m_target->rect());
            setVisible(m_target->hasFocus());
            raise();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FocusRing::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath ring;
    ring.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), m_radius, m_radius);
    p.setPen(QPen(AppColors::color(AppColors::accentYellow), 1.5));
    p.drawPath(ring);
}

} // namespace qn
