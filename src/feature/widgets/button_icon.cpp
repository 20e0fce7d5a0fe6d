#include "feature/widgets/button_icon.h"

#include "feature/widgets/default_image.h"
#include "theme/palette.h"

#include <QPainter>
#include <QPainterPath>

namespace qn {

ButtonIcon::ButtonIcon(QString iconPath, Style style, std::function<void()> action, QWidget* parent)
    : KeyButton(parent)
    , m_iconPath(std::move(iconPath))
    , m_style(std::move(style))
    , m_action(std::move(action))
{
    setFixedSize(m_style.width, m_style.height);
    if (m_action) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        connect(this, &QAbstractButton::clicked, this, [this] { m_action(); });
    } else {
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
}

void ButtonIcon::setTint(std::optional<QColor> tint)
{
    m_style.tint = tint;
    update();
}

void ButtonIcon::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    const qreal radius = std::min<qreal>(48, std::min(box.width(), box.height()) / 2);
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    p.fillPath(path, m_style.background);
    if (m_action && (isDown() || underMouse())) {
        const bool light = m_style.background.lightnessF() > 0.5;
        p.fillPath(path, AppColors::color(light ? AppColors::iconButtonWashOnLight : AppColors::iconButtonWashOnDark));
    }
    if (m_action && hasFocus()) {
        p.setPen(QPen(AppColors::color(AppColors::iconButtonFocusRing), 1.5));
        p.drawPath(path);
    }
    // The icon fills the box inside the padding.
    const QRect inner = rect().adjusted(m_style.padding, m_style.padding, -m_style.padding, -m_style.padding);
    if (inner.isEmpty())
        return;
    if (m_style.mirrored) {
        p.translate(inner.left() * 2 + inner.width(), 0);
        p.scale(-1, 1);
    }
    p.drawPixmap(inner.topLeft(), DefaultImage::render(m_iconPath, inner.size(), m_style.tint, devicePixelRatioF()));
}

} // namespace qn
