#include "feature/widgets/text_view.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QResizeEvent>
#include <QTextLayout>

#include <cmath>

namespace qn {

TextView::TextView(QString text, TextStyle style, QWidget* parent)
    : QWidget(parent)
    , m_text(std::move(text))
    , m_style(std::move(style))
    , m_font(m_style.font())
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(m_text);
}

void TextView::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    changed();
}

void TextView::setTextStyle(const TextStyle& style)
{
    if (style == m_style)
        return;
    m_style = style;
    m_font = style.font();
    changed();
}

void TextView::setMaxLines(int lines)
{
    m_maxLines = std::max(0, lines);
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(m_maxLines != 1);
    setSizePolicy(policy);
    changed();
}

void TextView::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

void TextView::setElide(bool elide)
{
    m_elide = elide;
    changed();
}

void TextView::changed()
{
    fitHeight();
    updateGeometry();
    update();
}

void TextView::fitHeight()
{
    if (m_maxLines == 1 || width() <= 0)
        return;
    const int needed = heightForWidth(width());
    if (needed != minimumHeight())
        setMinimumHeight(needed);
}

void TextView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitHeight();
}

int TextView::naturalWidth() const
{
    const QFontMetricsF metrics(m_font);
    qreal widest = 0;
    for (const QString& line : m_text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return static_cast<int>(std::ceil(widest)) + 1;
}

QSize TextView::sizeHint() const
{
    const int width = naturalWidth();
    const int lines = m_maxLines == 1 ? 1 : static_cast<int>(linesFor(width).size());
    return {width, std::max(1, lines) * m_style.lineBoxHeight()};
}

QSize TextView::minimumSizeHint() const
{
    const int width = m_elide || m_maxLines != 1 ? std::min(naturalWidth(), 24) : naturalWidth();
    return {width, m_style.lineBoxHeight()};
}

bool TextView::hasHeightForWidth() const { return m_maxLines != 1; }

int TextView::heightForWidth(int width) const
{
    return std::max<int>(1, static_cast<int>(linesFor(width).size())) * m_style.lineBoxHeight();
}

QStringList TextView::linesFor(int width) const
{
    QStringList result;
    if (m_text.isEmpty())
        return result;
    const QFontMetricsF metrics(m_font);
    const qreal available = std::max(1, width);
    if (m_maxLines == 1) {
        const QString first = m_text.section(QLatin1Char('\n'), 0, 0);
        const bool more = first.size() != m_text.size();
        if (metrics.horizontalAdvance(first) > available || more)
            result << metrics.elidedText(more ? first + QChar(0x2026) : first, Qt::ElideRight, available);
        else
            result << first;
        return result;
    }
    // Wrap paragraph by paragraph, at word boundaries where possible.
    const QStringList paragraphs = m_text.split(QLatin1Char('\n'));
    for (int p = 0; p < paragraphs.size(); ++p) {
        const QString& paragraph = paragraphs[p];
        if (paragraph.isEmpty()) {
            result << QString();
        } else {
            QTextLayout layout(paragraph, m_font);
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(available);
                result << paragraph.mid(line.textStart(), line.textLength()).trimmed();
            }
            layout.endLayout();
        }
        if (m_maxLines > 0 && result.size() >= m_maxLines) {
            const bool cut = result.size() > m_maxLines || p + 1 < paragraphs.size();
            while (result.size() > m_maxLines)
                result.removeLast();
            if (cut) {
                QString& last = result.last();
                last = metrics.elidedText(last + QChar(0x2026), Qt::ElideRight, available);
            }
            break;
        }
    }
    return result;
}

void TextView::paintEvent(QPaintEvent*)
{
    if (m_text.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(m_font);
    painter.setPen(m_style.color);
    const QFontMetricsF metrics(m_font);
    const QStringList lines = linesFor(width());
    const qreal box = m_style.lineBoxHeight();
    const qreal total = box * lines.size();
    qreal top = 0;
    if (m_alignment & Qt::AlignVCenter)
        top = (height() - total) / 2;
    else if (m_alignment & Qt::AlignBottom)
        top = height() - total;
    // The glyphs sit in the middle of their line box.
    const qreal baselineOffset = (box - (metrics.ascent() + metrics.descent())) / 2 + metrics.ascent();
    for (const QString& line : lines) {
        const qreal lineWidth = metrics.horizontalAdvance(line);
        qreal x = 0;
        if (m_alignment & Qt::AlignHCenter)
            x = (width() - lineWidth) / 2;
        else if (m_alignment & Qt::AlignRight)
            x = width() - lineWidth;
        painter.drawText(QPointF(x, top + baselineOffset), line);
        top += box;
    }
}

void TextView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

} // namespace qn
