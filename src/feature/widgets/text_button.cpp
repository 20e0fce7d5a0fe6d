#include "feature/widgets/text_button.h"

#include "theme/metrics.h"
#include "theme/palette.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace qn {

TextButton::TextButton(QString text, TextStyle style, std::function<void()> action, QWidget* parent)
    : KeyButton(parent)
    , m_style(std::move(style))
    , m_action(std::move(action))
{
    setText(text);
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_action)
            m_action();
    });
}

QSize TextButton::sizeHint() const
{
    const QFontMetricsF metrics(m_style.font());
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))) + 24, std::max(36, m_style.lineBoxHeight() + 12)};
}

void TextButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (underMouse() || isDown() || hasFocus()) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), Metrics::controlRadius, Metrics::controlRadius);
        p.fillPath(path, AppColors::color(isDown() ? AppColors::textButtonPressWash : AppColors::textButtonHoverWash));
    }
    p.setFont(m_style.font());
    p.setPen(m_style.color);
    p.drawText(rect(), Qt::AlignCenter, text());
}


} // namespace qn
