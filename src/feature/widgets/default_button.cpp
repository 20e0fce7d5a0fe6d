#include "feature/widgets/default_button.h"

#include "theme/palette.h"
#include "theme/textstyle.h"

#include <QFontMetricsF>
#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace qn {

DefaultButton::DefaultButton(QString label, Style style, std::function<void()> action, QWidget* parent)
    : KeyButton(parent)
    , m_style(style)
    , m_action(std::move(action))
    , m_spinner(new QVariantAnimation(this))
{
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(m_style.height);
    m_spinner->setStartValue(0.0);
    m_spinner->setEndValue(360.0);
    m_spinner->setDuration(900);
    m_spinner->setLoopCount(-1);
    connect(m_spinner, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_angle = v.toReal();
        update();
    });
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_action)
            m_action();
    });
    setLoading(m_style.loading);
}

void DefaultButton::setButtonStyle(const Style& style)
{
    m_style = style;
    setFixedHeight(style.height);
    setLoading(style.loading);
    update();
}

void DefaultButton::setLoading(bool loading)
{
    m_style.loading = loading;
    if (loading && m_spinner->state() != QAbstractAnimation::Running)
        m_spinner->start();
    else if (!loading)
        m_spinner->stop();
    update();
}

QSize DefaultButton::sizeHint() const
{
    const QFontMetricsF metrics(urbanistSemiBold(m_style.textSize).font());
    return {static_cast<int>(metrics.horizontalAdvance(text())) + m_style.height, m_style.height};
}

QSize DefaultButton::minimumSizeHint() const { return {m_style.height, m_style.height}; }

void DefaultButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = std::min<qreal>(50, box.height() / 2);
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    p.fillPath(path, m_style.fillColor);
    // Hover and press lighten (on dark fills) or darken (on light fills) the button a little.
    if (isDown() || m_hovered) {
        const bool light = m_style.fillColor.lightnessF() > 0.5;
        const qreal opacity = isDown() ? AppColors::buttonPressVeilOpacity : AppColors::buttonHoverVeilOpacity;
        p.fillPath(path, AppColors::withOpacity(light ? AppColors::screenBlack : AppColors::white, opacity));
    }
    p.setPen(QPen(m_style.borderColor, 1));
    p.drawPath(path);
    if (m_keyboardFocus && hasFocus()) {
        QPen ring(m_style.borderColor == m_style.fillColor ? m_style.textColor : m_style.borderColor, 2);
        ring.setCosmetic(true);
        p.setPen(ring);
        QPainterPath focus;
        focus.addRoundedRect(box.adjusted(2.5, 2.5, -2.5, -2.5), radius - 2.5, radius - 2.5);
        p.drawPath(focus);
    }

    if (m_style.loading) {
        const qreal d = m_style.textSize;
        const qreal stroke = std::max<qreal>(2, d / 8);
        QRectF arc(0, 0, d - stroke, d - stroke);
        arc.moveCenter(box.center());
        QPen pen(m_style.textColor, stroke);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        p.drawArc(arc, static_cast<int>(-m_angle * 16), 270 * 16);
        return;
    }
    const TextStyle style = urbanistSemiBold(m_style.textSize, {.color = m_style.textColor});
    p.setFont(style.font());
    p.setPen(style.color);
    const QFontMetricsF metrics(p.font());
    const QString label = metrics.elidedText(text(), Qt::ElideRight, box.width() - radius);
    p.drawText(box, Qt::AlignCenter, label);
}


void DefaultButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void DefaultButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void DefaultButton::focusInEvent(QFocusEvent* event)
{
    m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
}

} // namespace qn
