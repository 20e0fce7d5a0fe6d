#pragma once

#include "feature/node/data/chart_entity.h"

#include <QList>
#include <QRectF>
#include <QWidget>

class QVariantAnimation;

namespace qn {

// The bars of the reward statistics: 70 pixels per row, one yellow bar per row spread evenly, the
// total above each bar, the day under it, and the breakdown of the bar under the pointer in a white
// box kept inside the chart. Data changes animate over 250 ms.
class RewardBarChart final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowWidth = 70;
    static constexpr int kBarWidth = 20;
    static constexpr int kAxisReserved = 38;
    static constexpr int kLabelGap = 8;
    static constexpr int kTooltipMaxWidth = 200;

    explicit RewardBarChart(QWidget* parent = nullptr);

    void setRows(const QList<ChartEntity>& rows);
    [[nodiscard]] const QList<ChartEntity>& rows() const { return m_rows; }
    [[nodiscard]] int touchedIndex() const { return m_touched; }

    // Top of the range: 1.1 × the largest total, or 1 when no total is above 0.
    [[nodiscard]] double maxY() const;
    // Where bar `index` stands (its full height at the current animation step).
    [[nodiscard]] QRectF barRect(int index) const;
    // The box of the label or breakdown of bar `index` (empty when it shows none).
    [[nodiscard]] QRectF tooltipRect(int index) const;
    // The breakdown text of bar `index`.
    [[nodiscard]] QString breakdownText(int index) const;
    // The row whose bar column contains `point`, or -1.
    [[nodiscard]] int rowAt(QPointF point) const;
    // Whether the day under bar `index` is drawn: only a label wholly in view is (one cut by the
    // edge of a scroll view would read as another day).
    [[nodiscard]] bool dateShown(int index) const;

    [[nodiscard]] QSize sizeHint() const override;

signals:
    void touchedChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setTouched(int index);
    [[nodiscard]] double shownValue(int index) const;
    [[nodiscard]] QRectF plotArea() const;
    [[nodiscard]] QSizeF textBoxSize(int index) const;
    [[nodiscard]] QRectF dateRect(int index) const;
    // Whether `box` lies wholly inside the part of the chart in view, side to side.
    [[nodiscard]] bool wholeInView(const QRectF& box) const;

    QList<ChartEntity> m_rows;
    QList<double> m_from; // totals the animation starts from
    qreal m_progress = 1; // 0 → 1 over 250 ms
    QVariantAnimation* m_animation;
    int m_touched = -1;
};

} // namespace qn
