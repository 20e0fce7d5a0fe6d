#include "feature/widgets/status_pill.h"

#include "theme/textstyle.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace qn {

StatusPill::StatusPill(QString text, QColor fill, QWidget* parent)
    : QWidget(parent)
    , m_text(std::move(text))
    , m_fill(fill)
{
    setAccessibleName(m_text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedHeight(26);
}

void StatusPill::set(const QString& text, const QColor& fill)
{
    if (text == m_text && fill == m_fill)
        return;
    m_text = text;
    m_fill = fill;
    setAccessibleName(text);
    updateGeometry();
    update();
}

QSize StatusPill::sizeHint() const
{
    const QFontMetricsF metrics(urbanistSemiBold(12).font());
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(m_text))) + 24, 26};
}

void StatusPill::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 13, 13); // radius 20, capped by the height
    p.fillPath(path, m_fill);
    const TextStyle style = urbanistSemiBold(12, {.color = Qt::black});
    p.setFont(style.font());
    p.setPen(style.color);
    p.drawText(rect(), Qt::AlignCenter, m_text);
}

} // namespace qn
