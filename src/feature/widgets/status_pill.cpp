#include "feature/widgets/status_pill.h"

#include "theme/textstyle.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace qn {

namespace {

constexpr int kHeight = 26;
constexpr int kPillSidePadding = 12;

} // namespace

StatusPill::StatusPill(QString text, QColor fill, QWidget* parent)
    : QWidget(parent)
    , m_text(std::move(text))
    , m_fill(fill)
{
    setAccessibleName(m_text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedHeight(kHeight);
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
    const QFontMetricsF metrics(urbanistSemiBold(TextSize::caption).font());
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(m_text))) + 2 * kPillSidePadding, kHeight};
}

void StatusPill::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kHeight / 2.0, kHeight / 2.0); // fully rounded ends
    p.fillPath(path, m_fill);
    const TextStyle style = urbanistSemiBold(TextSize::caption, {.color = Qt::black});
    p.setFont(style.font());
    p.setPen(style.color);
    p.drawText(rect(), Qt::AlignCenter, m_text);
}

} // namespace qn
