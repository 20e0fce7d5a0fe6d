#include "feature/rewards/presentation/page_button.h"

#include "theme/palette.h"
#include "theme/textstyle.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace qn {

namespace {

constexpr int kSize = 36; // the smallest width, and the height
constexpr qreal kCornerRadius = 6;

QString accessibleText(const PageNavItem& item)
{
    switch (item.kind) {
    case PageNavItem::Kind::first:
        return QStringLiteral("First page");
    case PageNavItem::Kind::previous:
        return QStringLiteral("Previous page");
    case PageNavItem::Kind::next:
        return QStringLiteral("Next page");
    case PageNavItem::Kind::last:
        return QStringLiteral("Last page");
    default:
        return QString::number(item.page);
    }
}

} // namespace

PageButton::PageButton(PageNavItem item, bool current, QWidget* parent)
    : QAbstractButton(parent)
    , m_item(item)
    , m_current(current)
{
    setText(item.kind == PageNavItem::Kind::page ? QString::number(item.page) : QString());
    setAccessibleName(accessibleText(item));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
}

QSize PageButton::sizeHint() const
{
    const int textWidth = QFontMetrics(urbanistBold(TextSize::subtitle, Qt::white).font()).horizontalAdvance(text()) + 12;
    return {std::max(kSize, textWidth), kSize};
}

void PageButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    if (underMouse() || isDown() || hasFocus())
        p.fillPath(box, AppColors::color(AppColors::pageButtonHoverWash));
    const QColor color = m_current ? AppColors::color(AppColors::accentYellow) : QColor(Qt::white);
    if (m_item.kind == PageNavItem::Kind::page) {
        TextStyle style = urbanistRegular(TextSize::subtitle, color);
        style.weight = m_current ? 700 : 500;
        p.setFont(style.font());
        p.setPen(color);
        p.drawText(rect(), Qt::AlignCenter, text());
        return;
    }
    // Chevrons: one for previous/next, two (with a bar for first/last) at the ends.
    const bool forward = m_item.kind == PageNavItem::Kind::next || m_item.kind == PageNavItem::Kind::last;
    const bool end = m_item.kind == PageNavItem::Kind::first || m_item.kind == PageNavItem::Kind::last;
    QPen pen(color, 2);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    const QPointF c = QRectF(rect()).center();
    const qreal dir = forward ? 1 : -1;
    QPainterPath chevron;
    chevron.moveTo(c.x() - 2.5 * dir, c.y() - 5);
    chevron.lineTo(c.x() + 2.5 * dir, c.y());
    chevron.lineTo(c.x() - 2.5 * dir, c.y() + 5);
    if (end) {
        p.translate(-2 * dir, 0);
        p.drawPath(chevron);
        p.drawLine(QPointF(c.x() + 6 * dir, c.y() - 5.5), QPointF(c.x() + 6 * dir, c.y() + 5.5));
    } else {
        p.drawPath(chevron);
    }
}

} // namespace qn
