#pragma once

#include "feature/node/data/chart_entity.h"
#include "feature/widgets/panel.h"

#include <functional>

class QScrollArea;

namespace qn {

class RewardBarChart;
class TextView;

// The reward statistics card: title with a refresh button, a note, and the bar chart in a
// horizontal scroll view that starts at its right end, with a scroll bar that is always shown. The
// view keeps its distance from the right end (today's bar) across resizes and new rows, as a
// reversed scroll view does; with no reward in any row the chart says so.
class DesktopRewardStatistic final : public Panel {
    Q_OBJECT
public:
    static constexpr int kHeight = 517;

    DesktopRewardStatistic(std::function<void()> refresh, QWidget* parent = nullptr);

    void setRows(const QList<ChartEntity>& rows);
    [[nodiscard]] RewardBarChart* chart() const { return m_chart; }
    [[nodiscard]] QScrollArea* scrollArea() const { return m_scroll; }
    // "No rewards yet", over the chart while no row has a reward.
    [[nodiscard]] TextView* emptyNote() const { return m_empty; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitChart();
    void placeEmptyNote();

    RewardBarChart* m_chart;
    QScrollArea* m_scroll;
    TextView* m_empty;
    int m_fromEnd = 0;       // how far the view is from the right end, in pixels
    bool m_keeping = false;  // the view is being moved to keep that distance
};

} // namespace qn
