#include "feature/dashboard/presentation/views/desktop_reward_statistic.h"

#include "theme/metrics.h"
#include "theme/palette.h"
#include "feature/dashboard/presentation/views/reward_bar_chart.h"
#include "feature/widgets/button_icon.h"
#include "feature/widgets/focus_ring.h"
#include "feature/widgets/text_view.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace qn {

DesktopRewardStatistic::DesktopRewardStatistic(std::function<void()> refresh, QWidget* parent)
    : Panel(AppColors::color(AppColors::cardGrey), Metrics::cardRadius, parent)
{
    setObjectName(QStringLiteral("desktopRewardStatistic"));
    setFixedHeight(kHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::wideCardPadding, Metrics::wideCardPadding, Metrics::wideCardPadding, Metrics::sectionGap);
    column->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setSpacing(Metrics::sectionGap);
    header->addWidget(new TextView(QCoreApplication::translate("Dashboard", "Reward Statistics"), labelSemiBold(TextSize::heading), this));
    auto* button = new ButtonIcon(QStringLiteral("assets/icons/ic_refresh.svg"),
                                  {.background = Qt::transparent,
                                   .tint = AppColors::color(AppColors::accentYellow),
                                   .width = Metrics::iconSize,
                                   .height = Metrics::iconSize,
                                   .padding = 0},
                                  std::move(refresh), this);
    button->setObjectName(QStringLiteral("refreshChart"));
    button->setAccessibleName(QCoreApplication::translate("Dashboard", "Refresh"));
    header->addWidget(button);
    header->addStretch(1);
    column->addLayout(header);
    column->addSpacing(Metrics::sectionGap);
    auto* note = new TextView(QCoreApplication::translate("Dashboard", "This graph shows the total sum of node participation and referral and mission rewards."),
                              labelRegular(TextSize::caption, AppColors::color(AppColors::mutedGrey)), this);
    note->setMaxLines(2);
    column->addWidget(note);
    column->addSpacing(Metrics::spacerGap);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("chartScroll"));
    // Focused by Tab, the arrow keys scroll through the days.
    m_scroll->setAccessibleName(QCoreApplication::translate("Dashboard", "Reward chart"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(false);
    m_scroll->setAlignment(Qt::AlignRight | Qt::AlignTop); // a short chart sits at the right edge
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll->viewport()->setAutoFillBackground(false);
    // %1 track, %2 handle, %3 handle under the pointer.
    m_scroll->setStyleSheet(QStringLiteral(
                                "QScrollArea { background: transparent; border: none; }"
                                "QScrollArea > QWidget#qt_scrollarea_viewport { background: transparent; }"
                                "QScrollBar:horizontal { background: transparent; height: 18px; }"
                                "QScrollBar::groove:horizontal { background: %1; border-radius: 5px; margin-top: 8px; }"
                                "QScrollBar::handle:horizontal { background: %2; border-radius: 5px; min-width: 40px; margin-top: 8px; }"
                                "QScrollBar::handle:horizontal:hover { background: %3; }"
                                "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; }"
                                "QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal { background: transparent; }")
                                .arg(AppColors::css(AppColors::scrollGrooveWhite), AppColors::css(AppColors::scrollHandleGrey),
                                     AppColors::css(AppColors::scrollHandleHoverGrey)));
    m_chart = new RewardBarChart;
    m_scroll->setWidget(m_chart);
    m_chart->setAutoFillBackground(false); // setWidget() turned it on: the card shows through
    m_scroll->viewport()->installEventFilter(this);
    FocusRing::attach(m_scroll, Metrics::controlRadius);
    column->addWidget(m_scroll, 1);

    // Measured from the right end: the last days (today's bar) stay in view when the card is
    // resized or the rows change, and wherever the user scrolled to, at the same distance from it.
    QScrollBar* bar = m_scroll->horizontalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
        if (!m_keeping)
            m_fromEnd = bar->maximum() - value;
        m_chart->update(); // the labels cut by the view's edges are left out: drawn again whole
    });
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
        m_keeping = true;
        bar->setValue(maximum - m_fromEnd);
        m_keeping = false;
    });

    m_empty = new TextView(QCoreApplication::translate("Dashboard", "No rewards yet"), labelRegular(TextSize::body, AppColors::color(AppColors::mutedGrey)), this);
    m_empty->setObjectName(QStringLiteral("chartEmptyNote"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->hide();
}

void DesktopRewardStatistic::setRows(const QList<ChartEntity>& rows)
{
    m_chart->setRows(rows);
    const bool anyReward = std::any_of(rows.cbegin(), rows.cend(), [](const ChartEntity& row) { return row.totalRewards > 0; });
    m_empty->setVisible(!anyReward);
    fitChart();
    placeEmptyNote();
}

void DesktopRewardStatistic::fitChart()
{
    const int height = m_scroll->viewport()->height();
    if (height > 0)
        m_chart->setFixedHeight(height);
}

void DesktopRewardStatistic::placeEmptyNote()
{
    // In the middle of the bars' area (above the days), over the part of the chart in view.
    const QRect view(m_scroll->viewport()->mapTo(this, QPoint()), m_scroll->viewport()->size());
    const QSize size = m_empty->sizeHint();
    const int plotHeight = std::max(0, view.height() - RewardBarChart::kAxisReserved);
    m_empty->setGeometry(view.left() + (view.width() - size.width()) / 2, view.top() + (plotHeight - size.height()) / 2, size.width(), size.height());
    m_empty->raise();
}

void DesktopRewardStatistic::resizeEvent(QResizeEvent* event)
{
    Panel::resizeEvent(event);
    fitChart();
    placeEmptyNote();
}

bool DesktopRewardStatistic::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize) {
        fitChart();
        placeEmptyNote();
    }
    return Panel::eventFilter(watched, event);
}

} // namespace qn
