#include "feature/dashboard/presentation/views/reward_bar_chart.h"

#include "core/navigation/navigator.h"
#include "theme/palette.h"
#include "theme/textstyle.h"
#include "feature/dashboard/presentation/views/chart_data_utils.h"
#include "feature/utils/timer_utils.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace qn {

namespace {

constexpr qreal kTooltipPadH = 16;
constexpr qreal kTooltipPadV = 8;
constexpr qreal kTooltipGap = 2;
constexpr qreal kCornerRadius = 4;   // of the bars and the breakdown's box
constexpr int kTouchedLighter = 112; // the touched bar, a little lighter (QColor::lighter)

} // namespace

RewardBarChart::RewardBarChart(QWidget* parent)
    : QWidget(parent)
    , m_animation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("rewardBarChart"));
    setMouseTracking(true);
    setAttribute(Qt::WA_TranslucentBackground);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(250);
    m_animation->setEasingCurve(QEasingCurve::Linear);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_progress = v.toReal();
        update();
    });
}

QSize RewardBarChart::sizeHint() const { return {std::max<int>(1, static_cast<int>(m_rows.size())) * kRowWidth, 300}; }

void RewardBarChart::setRows(const QList<ChartEntity>& rows)
{
    if (rows == m_rows)
        return;
    // Animate from what is shown now (by position) to the new totals.
    QList<double> from;
    for (int i = 0; i < rows.size(); ++i)
        from.append(i < m_rows.size() ? shownValue(i) : 0.0);
    const bool first = m_rows.isEmpty();
    m_rows = rows;
    m_from = from;
    setFixedWidth(static_cast<int>(std::max<qsizetype>(1, m_rows.size())) * kRowWidth);
    if (Navigator::animationsEnabled() && !first) {
        m_progress = 0;
        m_animation->stop();
        m_animation->start();
    } else {
        m_progress = 1;
    }
    if (m_touched >= m_rows.size())
        update(); // a touched index beyond the rows matches no bar
    update();
}

double RewardBarChart::shownValue(int index) const
{
    const double target = std::max(0.0, m_rows[index].totalRewards);
    const double from = index < m_from.size() ? m_from[index] : 0.0;
    return from + (target - from) * m_progress;
}

double RewardBarChart::maxY() const
{
    double top = 0;
    for (const ChartEntity& row : m_rows)
        top = std::max(top, row.totalRewards);
    // Every total 0 (or below): a unit range keeps the bars at the axis and the scale finite.
    return top > 0 && std::isfinite(top) ? top * 1.1 : 1.0;
}

QRectF RewardBarChart::plotArea() const { return QRectF(0, 0, width(), std::max(1, height() - kAxisReserved)); }

QRectF RewardBarChart::barRect(int index) const
{
    if (index < 0 || index >= m_rows.size())
        return {};
    const QRectF area = plotArea();
    const qreal n = static_cast<qreal>(m_rows.size());
    const qreal gap = (area.width() - kBarWidth * n) / (n + 1); // equal space before, between and after
    const qreal x = gap * (index + 1) + kBarWidth * index;
    const qreal h = area.height() * std::clamp(shownValue(index) / maxY(), 0.0, 1.0);
    return QRectF(x, area.bottom() - h, kBarWidth, h);
}

QString RewardBarChart::breakdownText(int index) const
{
    if (index < 0 || index >= m_rows.size())
        return {};
    const ChartEntity& row = m_rows[index];
    QString text;
    if (row.uptimeRewards > 0)
        text += tooltipItem(QCoreApplication::translate("Dashboard", "Uptime Earnings"), formatNumber(row.uptimeRewards));
    if (row.jobRewards > 0)
        text += tooltipItem(QCoreApplication::translate("Dashboard", "Task Earnings"), formatNumber(row.jobRewards));
    text += tooltipItem(QCoreApplication::translate("Dashboard", "\nTotal"), formatNumber(row.totalRewards), false);
    return text;
}

QSizeF RewardBarChart::textBoxSize(int index) const
{
    if (index == m_touched) {
        const TextStyle style = labelSemiBold(TextSize::caption, {.color = Qt::black, .lineHeight = 1.5});
        const QFontMetricsF metrics(style.font());
        const QStringList lines = breakdownText(index).split(QLatin1Char('\n'));
        qreal widest = 0;
        for (const QString& line : lines)
            widest = std::max(widest, metrics.horizontalAdvance(line));
        const qreal w = std::min<qreal>(kTooltipMaxWidth, widest + 2 * kTooltipPadH);
        return {w, lines.size() * style.size * style.lineHeight + 2 * kTooltipPadV};
    }
    const TextStyle style = labelRegular(TextSize::body);
    const QFontMetricsF metrics(style.font());
    return {std::min<qreal>(kTooltipMaxWidth, metrics.horizontalAdvance(formatNumber(m_rows[index].totalRewards)) + 4),
            style.size * style.lineHeight};
}

QRectF RewardBarChart::tooltipRect(int index) const
{
    if (index < 0 || index >= m_rows.size() || !(m_rows[index].totalRewards > 0))
        return {};
    const QRectF bar = barRect(index);
    const QSizeF size = textBoxSize(index);
    QRectF box(QPointF(bar.center().x() - size.width() / 2, bar.top() - kTooltipGap - size.height()), size);
    // Kept inside the chart, horizontally and vertically.
    const QRectF bounds = rect();
    if (box.left() < bounds.left())
        box.moveLeft(bounds.left());
    if (box.right() > bounds.right())
        box.moveRight(bounds.right());
    if (box.top() < bounds.top())
        box.moveTop(bounds.top());
    if (box.bottom() > bounds.bottom())
        box.moveBottom(bounds.bottom());
    return box;
}

int RewardBarChart::rowAt(QPointF point) const
{
    if (!plotArea().contains(point))
        return -1;
    for (int i = 0; i < m_rows.size(); ++i) {
        const QRectF bar = barRect(i);
        if (point.x() >= bar.left() - 10 && point.x() <= bar.right() + 10)
            return i;
    }
    return -1;
}

QRectF RewardBarChart::dateRect(int index) const
{
    if (index < 0 || index >= m_rows.size())
        return {};
    const TextStyle style = labelRegular(TextSize::micro, AppColors::color(AppColors::mutedGrey));
    const qreal width = QFontMetricsF(style.font()).horizontalAdvance(stringDateToString(m_rows[index].date));
    return QRectF(barRect(index).center().x() - width / 2, plotArea().bottom() + kLabelGap, width, style.lineBoxHeight());
}

bool RewardBarChart::wholeInView(const QRectF& box) const
{
    const QRect view = visibleRegion().boundingRect();
    return !view.isEmpty() && box.left() >= view.left() - 0.5 && box.right() <= view.right() + 1.5;
}

bool RewardBarChart::dateShown(int index) const { return index >= 0 && index < m_rows.size() && wholeInView(dateRect(index)); }

void RewardBarChart::setTouched(int index)
{
    if (index == m_touched)
        return;
    m_touched = index;
    update();
    emit touchedChanged(index);
}

void RewardBarChart::mouseMoveEvent(QMouseEvent* event)
{
    setTouched(rowAt(event->position()));
    QWidget::mouseMoveEvent(event);
}

void RewardBarChart::mousePressEvent(QMouseEvent* event)
{
    setTouched(rowAt(event->position()));
    QWidget::mousePressEvent(event);
}

void RewardBarChart::mouseReleaseEvent(QMouseEvent* event)
{
    // Lifting the pointer ends the touch; moving it again brings the breakdown back.
    setTouched(-1);
    QWidget::mouseReleaseEvent(event);
}

void RewardBarChart::leaveEvent(QEvent* event)
{
    setTouched(-1);
    QWidget::leaveEvent(event);
}

void RewardBarChart::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF area = plotArea();
    const QColor yellow = AppColors::color(AppColors::accentYellow);

    const TextStyle dateStyle = labelRegular(TextSize::micro, AppColors::color(AppColors::mutedGrey));
    const QFont dateFont = dateStyle.font();
    for (int i = 0; i < m_rows.size(); ++i) {
        const QRectF bar = barRect(i);
        if (bar.height() > 0) {
            QPainterPath path;
            const qreal r = std::min<qreal>(kCornerRadius, bar.height() / 2);
            path.addRoundedRect(bar, r, r);
            p.fillPath(path, i == m_touched ? yellow.lighter(kTouchedLighter) : yellow);
        }
        // The day under the bar, 8 below the axis, when it is wholly in view.
        if (!dateShown(i))
            continue;
        p.setFont(dateFont);
        p.setPen(dateStyle.color);
        const QRectF label(bar.center().x() - kRowWidth / 2.0, area.bottom() + kLabelGap, kRowWidth, dateStyle.lineBoxHeight());
        p.drawText(label, Qt::AlignHCenter | Qt::AlignTop, stringDateToString(m_rows[i].date));
    }

    // Labels above the bars; the touched bar carries its breakdown instead (drawn last, on top).
    const TextStyle valueStyle = labelRegular(TextSize::body);
    for (int i = 0; i < m_rows.size(); ++i) {
        if (i == m_touched)
            continue;
        const QRectF box = tooltipRect(i);
        if (box.isEmpty() || !wholeInView(box))
            continue;
        p.setFont(valueStyle.font());
        p.setPen(valueStyle.color);
        p.drawText(box, Qt::AlignCenter, formatNumber(m_rows[i].totalRewards));
    }
    const QRectF box = tooltipRect(m_touched);
    if (!box.isEmpty()) {
        QPainterPath path;
        path.addRoundedRect(box, kCornerRadius, kCornerRadius);
        p.fillPath(path, Qt::white);
        const TextStyle style = labelSemiBold(TextSize::caption, {.color = Qt::black, .lineHeight = 1.5});
        p.setFont(style.font());
        p.setPen(style.color);
        const QFontMetricsF metrics(p.font());
        const qreal lineBox = style.size * style.lineHeight;
        qreal y = box.top() + kTooltipPadV;
        for (const QString& line : breakdownText(m_touched).split(QLatin1Char('\n'))) {
            const QString shown = metrics.elidedText(line, Qt::ElideRight, box.width() - 2 * kTooltipPadH);
            p.drawText(QRectF(box.left() + kTooltipPadH, y, box.width() - 2 * kTooltipPadH, lineBox), Qt::AlignLeft | Qt::AlignVCenter, shown);
            y += lineBox;
        }
    }
}

} // namespace qn
