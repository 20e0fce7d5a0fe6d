#include "feature/widgets/default_menu_item.h"

#include "theme/palette.h"
#include "theme/textstyle.h"
#include "feature/widgets/default_image.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace qn {

DefaultMenuItem::DefaultMenuItem(QString title, QString iconPath, std::function<void()> action, bool selected, QWidget* parent)
    : QAbstractButton(parent)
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
    setFixedHeight(40);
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
    if (underMouse() || isDown() || hasFocus()) {
        QPainterPath hover;
        hover.addRoundedRect(QRectF(rect()).adjusted(-6, -2, 6, 2).intersected(QRectF(rect())), 12, 12);
        p.fillPath(hover, QColor(255, 255, 255, isDown() ? 20 : 10));
    }
    // Icon circle, 40 × 40 with padding 12.
    const QRectF circle(0, (height() - 40) / 2.0, 40, 40);
    p.setPen(Qt::NoPen);
    p.setBrush(AppColors::color(AppColors::iconCircleGrey));
    p.drawEllipse(circle);
    p.drawPixmap(circle.topLeft() + QPointF(12, 12), DefaultImage::render(m_iconPath, QSize(16, 16), tint, devicePixelRatioF()));
    // Title between the icon (+16) and the chevron (16 wide, 16 before it).
    const QRectF titleBox(40 + 16, 0, width() - 40 - 16 - 16 - 16, height());
    const TextStyle style = urbanistSemiBold(14, {.color = tint});
    p.setFont(style.font());
    p.setPen(style.color);
    const QString title = QFontMetricsF(p.font()).elidedText(text(), Qt::ElideRight, titleBox.width());
    p.drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter, title);
    p.drawPixmap(QPointF(width() - 16, (height() - 16) / 2.0),
                 DefaultImage::render(QStringLiteral("assets/icons/ic_arrow_right.svg"), QSize(16, 16), tint, devicePixelRatioF()));
}

void DefaultMenuItem::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

} // namespace qn
