#pragma once

#include "feature/node/data/chart_entity.h"
#include "feature/widgets/panel.h"

#include <functional>

class QScrollArea;

namespace qn {

class RewardBarChart;

// The reward statistics card: title with a refresh button, a note, and the bar chart in a
// horizontal scroll view that starts at its right end, with a scroll bar that is always shown.
class DesktopRewardStatistic final : public Panel {
    Q_OBJECT
public:
    static constexpr int kHeight = 517;

    DesktopRewardStatistic(std::function<void()> refresh, QWidget* parent = nullptr);

    void setRows(const QList<ChartEntity>& rows);
    [[nodiscard]] RewardBarChart* chart() const { return m_chart; }
    [[nodiscard]] QScrollArea* scrollArea() const { return m_scroll; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitChart();

    RewardBarChart* m_chart;
    QScrollArea* m_scroll;
    bool m_scrolledToEnd = false;
};

} // namespace qn
