#include "feature/widgets/text_table.h"

#include "feature/widgets/focus_ring.h"
#include "feature/widgets/scroll_column.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/textstyle.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QToolTip>

namespace qn {

namespace {

constexpr int kColumnSidePadding = Metrics::wideCardPadding; // of the table's columns and rules

} // namespace

TextTableBody::TextTableBody(QList<TableColumn> columns, QWidget* parent)
    : QWidget(parent)
    , m_columns(std::move(columns))
{
    setAttribute(Qt::WA_TranslucentBackground);
}

QList<qreal> TextTableBody::columnEdges(qreal width) const
{
    qreal total = 0;
    for (const TableColumn& column : m_columns)
        total += column.weight;
    const qreal usable = std::max<qreal>(0, width - 2 * kColumnSidePadding);
    QList<qreal> edges{kColumnSidePadding};
    for (const TableColumn& column : m_columns)
        edges << edges.last() + (total > 0 ? usable * column.weight / total : 0);
    return edges;
}

void TextTableBody::setTexts(QList<QStringList> rows, QStringList emptyRow)
{
    m_texts = std::move(rows);
    m_emptyRow = std::move(emptyRow);
    updateGeometry();
    setMinimumHeight(sizeHint().height());
    update();
}

QSize TextTableBody::sizeHint() const { return {600, static_cast<int>(std::max<qsizetype>(1, m_texts.size())) * kRowHeight}; }

QStringList TextTableBody::cellTexts(int index) const { return m_texts.isEmpty() ? m_emptyRow : m_texts.at(index); }

QRectF TextTableBody::cellBox(const QList<qreal>& edges, int row, int column) const
{
    return {edges[column], static_cast<qreal>(row * kRowHeight), edges[column + 1] - edges[column] - Metrics::inlineGap, static_cast<qreal>(kRowHeight)};
}

QString TextTableBody::cutText(QPoint pos) const
{
    const int row = pos.y() / kRowHeight;
    if (m_texts.isEmpty() || pos.y() < 0 || row >= m_texts.size())
        return {};
    const QList<qreal> edges = columnEdges(width());
    const QStringList& texts = m_texts.at(row);
    const QFontMetrics metrics(labelRegular(TextSize::body).font());
    for (int c = 0; c < m_columns.size() && c < texts.size(); ++c) {
        const QRectF box = cellBox(edges, row, c);
        if (box.contains(pos) && metrics.horizontalAdvance(texts[c]) > static_cast<int>(box.width()))
            return texts[c];
    }
    return {};
}

QString TextTableBody::toolTipFor(const QString& text, qsizetype most)
{
    QString shown = text;
    if (shown.size() > most) {
        qsizetype cut = most;
        if (cut > 0 && shown.at(cut - 1).isHighSurrogate())
            --cut;
        shown = shown.left(cut) + QChar(0x2026);
    }
    // Qt takes a tip that looks like markup for rich text: escaped inside a paragraph of its own,
    // the text shows as written.
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + shown.toHtmlEscaped() + QStringLiteral("</p>");
}

bool TextTableBody::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QString text = cutText(help->pos());
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), toolTipFor(text), this);
        return true;
    }
    return QWidget::event(event);
}

void TextTableBody::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QList<qreal> edges = columnEdges(width());
    const TextStyle cell = labelRegular(TextSize::body);
    p.setFont(cell.font());
    const int count = m_texts.isEmpty() ? 1 : static_cast<int>(m_texts.size());
    for (int r = 0; r < count; ++r) {
        const QRectF row(0, r * kRowHeight, width(), kRowHeight);
        if (!row.intersects(event->rect()))
            continue;
        const QStringList texts = cellTexts(r);
        for (int c = 0; c < m_columns.size() && c < texts.size(); ++c) {
            QColor color = Qt::white;
            if (m_texts.isEmpty())
                color = AppColors::withOpacity(AppColors::white, AppColors::fadedTextOpacity);
            else if (m_cellColor)
                color = m_cellColor(r, static_cast<int>(c)).value_or(color);
            p.setPen(color);
            const QRectF box = cellBox(edges, r, c);
            p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, p.fontMetrics().elidedText(texts[c], Qt::ElideRight, static_cast<int>(box.width())));
        }
        if (r + 1 < count) {
            p.setPen(AppColors::color(AppColors::tableRowRule));
            p.drawLine(QPointF(kColumnSidePadding, row.bottom()), QPointF(width() - kColumnSidePadding, row.bottom()));
        }
    }
}

TextTableHeader::TextTableHeader(TextTableBody* body, QWidget* parent)
    : QWidget(parent)
    , m_body(body)
{
    setFixedHeight(TextTableBody::kRowHeight);
    body->installEventFilter(this);
}

bool TextTableHeader::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_body && event->type() == QEvent::Resize)
        update();
    return QWidget::eventFilter(watched, event);
}

void TextTableHeader::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const TextStyle style = labelBold();
    p.setFont(style.font());
    p.setPen(style.color);
    const QList<qreal> edges = m_body->columnEdges(m_body->width() > 0 ? m_body->width() : width());
    const QList<TableColumn>& columns = m_body->columns();
    for (int c = 0; c < columns.size(); ++c)
        p.drawText(QRectF(edges[c], 0, edges[c + 1] - edges[c], height()), Qt::AlignLeft | Qt::AlignVCenter, columns[c].title);
    p.setPen(AppColors::color(AppColors::tableHeaderRule));
    p.drawLine(kColumnSidePadding, height() - 1, width() - kColumnSidePadding, height() - 1);
}

QScrollArea* tableScrollArea(TextTableBody* body, const QString& name, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(slimScrollBarStyle());
    scroll->setWidget(body);
    scroll->setAccessibleName(name);
    FocusRing::attach(scroll, Metrics::compactCardRadius);
    return scroll;
}

} // namespace qn
