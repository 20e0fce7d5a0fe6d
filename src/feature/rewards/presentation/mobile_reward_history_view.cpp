#include "feature/rewards/presentation/mobile_reward_history_view.h"

#include "theme/metrics.h"
#include "theme/palette.h"
#include "feature/rewards/presentation/reward_rows.h"
#include "feature/widgets/button_icon.h"
#include "feature/widgets/dropdown.h"
#include "feature/widgets/list_card.h"
#include "feature/widgets/narrow_page.h"
#include "feature/widgets/page_navigation.h"
#include "feature/widgets/panel.h"
#include "feature/widgets/text_view.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace qn {

namespace {

QWidget* rewardCard(const RewardHistoryEntity& row, QWidget* parent)
{
    const RewardRowTexts t = rewardRowTexts(row);
    const auto [card, column] = makeListCard(QStringLiteral("rewardCard"), parent);
    auto* top = new QHBoxLayout;
    top->addWidget(new TextView(t.type, urbanistSemiBold(TextSize::subtitle), card), 1);
    top->addWidget(tintedPill(t.status, AppColors::accentYellow, card), 0, Qt::AlignVCenter);
    column->addLayout(top);
    auto* bottom = new QHBoxLayout;
    const QColor grey = AppColors::color(AppColors::mutedGrey);
    auto* left = new QVBoxLayout;
    left->setSpacing(Metrics::labelGap);
    left->addWidget(new TextView(QCoreApplication::translate("Rewards", "Date"), labelRegular(TextSize::caption, grey), card));
    left->addWidget(new TextView(t.date, labelRegular(TextSize::body), card));
    bottom->addLayout(left);
    bottom->addStretch(1);
    auto* right = new QVBoxLayout;
    right->setSpacing(Metrics::labelGap);
    auto* pointsTitle = new TextView(QCoreApplication::translate("Rewards", "Reward Points"), labelRegular(TextSize::caption, grey), card);
    pointsTitle->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    right->addWidget(pointsTitle, 0, Qt::AlignRight);
    auto* points = new TextView(t.points, urbanistSemiBold(TextSize::subtitle), card);
    points->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    right->addWidget(points, 0, Qt::AlignRight);
    bottom->addLayout(right);
    column->addLayout(bottom);
    return card;
}

} // namespace

MobileRewardHistoryView::MobileRewardHistoryView(PageChange onPageChange, QWidget* parent)
    : QWidget(parent)
    , m_onPageChange(std::move(onPageChange))
{
    setObjectName(QStringLiteral("mobileRewardHistoryView"));
    const NarrowPage frame(this, {.title = QCoreApplication::translate("Rewards", "Reward History")});
    QWidget* body = frame.body();
    QVBoxLayout* column = frame.column();
    column->addSpacing(Metrics::inlineGap);
    auto* note = new TextView(QCoreApplication::translate("Rewards", "Shows the history of the nodes you provide to your clients"),
                              labelRegular(TextSize::caption, AppColors::color(AppColors::mutedGrey)), body);
    note->setMaxLines(0);
    column->addWidget(note);
    column->addSpacing(Metrics::sectionGap);
    m_failure = new TextView(QCoreApplication::translate("Rewards", "This page could not be loaded. Showing the last page that did."),
                             urbanistSemiBold(TextSize::body, {.color = AppColors::color(AppColors::alertRed)}), body);
    m_failure->setObjectName(QStringLiteral("rewardLoadFailed"));
    m_failure->setMaxLines(0);
    m_failure->hide();
    column->addWidget(m_failure);
    m_cards = new QVBoxLayout;
    m_cards->setSpacing(Metrics::listGap);
    column->addLayout(m_cards);
    const QColor faded = AppColors::withOpacity(AppColors::white, AppColors::fadedTextOpacity);
    m_empty = new TextView(QCoreApplication::translate("Rewards", "No reward history found"), labelRegular(TextSize::body, faded), body);
    m_empty->setObjectName(QStringLiteral("noRewardHistory"));
    m_empty->setAlignment(Qt::AlignCenter);
    column->addWidget(m_empty);

    // "Rows per page:" and its drop-down at the start of the paging bar.
    auto* rows = new QWidget;
    auto* rowsLayout = new QHBoxLayout(rows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(0);
    rowsLayout->addWidget(new TextView(QCoreApplication::translate("Rewards", "Rows per page:"), urbanistRegular(TextSize::caption), rows));
    rowsLayout->addSpacing(Metrics::inlineGap);
    m_rows = new Dropdown({10, 20, 30}, [this](int count) { m_onPageChange(1, count); }, rows);
    m_rows->setObjectName(QStringLiteral("rowsPerPage"));
    m_rows->setAccessibleName(QCoreApplication::translate("Rewards", "Rows per page"));
    rowsLayout->addWidget(m_rows);
    m_paging = new NarrowPagingBar([this](int step) {
        if (m_pagination)
            m_onPageChange(static_cast<int>(m_pagination->currentPage) + step, static_cast<int>(m_pagination->itemsPerPage));
    }, rows, body);
    column->addWidget(m_paging);
    column->addStretch(1);
    setState(RewardState{});
}

void MobileRewardHistoryView::setState(const RewardState& state)
{
    m_failure->setVisible(state.status == RequestStatus::failure);
    while (QLayoutItem* item = m_cards->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QList<RewardHistoryEntity> rows = visibleRewards(state.rewardHistories);
    for (const RewardHistoryEntity& row : rows)
        m_cards->addWidget(rewardCard(row, m_cards->parentWidget()));
    m_empty->setVisible(rows.isEmpty());
    m_pagination = state.pagination;
    m_paging->setVisible(state.pagination.has_value());
    if (!state.pagination)
        return;
    const qint64 current = state.pagination->currentPage;
    const qint64 total = state.pagination->totalPages;
    m_rows->showValue(state.pagination->itemsPerPage);
    m_paging->showPage(current, total);
}

ButtonIcon* MobileRewardHistoryView::previousButton() const { return m_paging->previousButton(); }

ButtonIcon* MobileRewardHistoryView::nextButton() const { return m_paging->nextButton(); }

int MobileRewardHistoryView::cardCount() const { return m_cards->count(); }

QString MobileRewardHistoryView::pageText() const { return m_paging->pageText(); }

} // namespace qn
