#include "feature/widgets/default_menu_item.h"

#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/textstyle.h"
#include "feature/widgets/default_image.h"

#include <QFontMetricsF>
#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>

namespace qn {

DefaultMenuItem::DefaultMenuItem(QString title, QString iconPath, std::function<void()> action, bool selected, QWidget* parent)
    : KeyButton(parent)
    , m_iconPath(std::move(iconPath))
    , m_action(std::move(action))
    , m_selected(selected)
{
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(Metrics::iconButtonSize);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_action)
            m_action();
    });
}

void DefaultMenuItem::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

void DefaultMenuItem::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor tint = m_selected ? AppColors::color(AppColors::accentYellow) : QColor(Qt::white);
    if (underMouse() || isDown()) {
        QPainterPath hover;
        hover.addRoundedRect(QRectF(rect()).adjusted(-6, -2, 6, 2).intersected(QRectF(rect())), Metrics::chipRadius, Metrics::chipRadius);
        p.fillPath(hover, AppColors::color(isDown() ? AppColors::menuPressWash : AppColors::menuHoverWash));
    }
    if (showsFocusRing()) {
        QPainterPath ring;
        ring.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), Metrics::chipRadius, Metrics::chipRadius);
        p.setPen(QPen(AppColors::color(AppColors::menuFocusRing), 1.5));
        p.drawPath(ring);
        p.setPen(Qt::NoPen);
    }
    // Icon circle, with the 16 × 16 icon at its centre.
    constexpr int circleSize = Metrics::iconButtonSize;
    constexpr int icon = 16;
    const QRectF circle(0, (height() - circleSize) / 2.0, circleSize, circleSize);
    p.setPen(Qt::NoPen);
    p.setBrush(AppColors::color(AppColors::iconCircleGrey));
    p.drawEllipse(circle);
    constexpr qreal inset = (circleSize - icon) / 2.0;
    p.drawPixmap(circle.topLeft() + QPointF(inset, inset), DefaultImage::render(m_iconPath, QSize(icon, icon), tint, devicePixelRatioF()));
    // Title between the icon circle (and a gap) and the chevron (an icon wide, a gap before it).
    constexpr int gap = Metrics::sectionGap;
    const QRectF titleBox(circleSize + gap, 0, width() - circleSize - gap - gap - icon, height());
    const TextStyle style = urbanistSemiBold(TextSize::body, {.color = tint});
    p.setFont(style.font());
    p.setPen(style.color);
    const QString title = QFontMetricsF(p.font()).elidedText(text(), Qt::ElideRight, titleBox.width());
    p.drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter, title);
    p.drawPixmap(QPointF(width() - icon, (height() - icon) / 2.0),
                 DefaultImage::render(QStringLiteral("assets/icons/ic_arrow_right.svg"), QSize(icon, icon), tint, devicePixelRatioF()));
}

void DefaultMenuItem::focusInEvent(QFocusEvent* event)
{
    const Qt::FocusReason reason = event->reason();
    m_keyboardFocus = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    KeyButton::focusInEvent(event);
}

} // namespace qn
