#include "feature/rewards/presentation/reward_history_view.h"

#include "theme/metrics.h"
#include "theme/palette.h"
#include "feature/rewards/presentation/reward_rows.h"
#include "feature/widgets/dropdown.h"
#include "feature/widgets/page_navigation.h"
#include "feature/widgets/panel.h"
#include "feature/widgets/text_view.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qn {

namespace {

constexpr int kPagingSidePadding = Metrics::wideCardPadding; // of the paging bar

} // namespace

RewardTableBody::RewardTableBody(QWidget* parent)
    : TextTableBody({{QCoreApplication::translate("Rewards", "Date"), 1.2}, {QCoreApplication::translate("Rewards", "Reward Type"), 1}, {QCoreApplication::translate("Rewards", "Reward Points"), 0.67}, {QCoreApplication::translate("Rewards", "Status"), 0.67}},
                    parent)
{
    setObjectName(QStringLiteral("rewardTable"));
    // The status in accent yellow.
    setCellColor([](int, int column) { return column == 3 ? std::optional(AppColors::color(AppColors::accentYellow)) : std::nullopt; });
}

void RewardTableBody::setRows(const QList<RewardHistoryEntity>& rows)
{
    m_rows = rows;
    QList<QStringList> texts;
    for (const RewardHistoryEntity& row : rows) {
        const RewardRowTexts t = rewardRowTexts(row);
        texts.append({t.date, t.type, t.points, t.status});
    }
    setTexts(texts, {QString(), QCoreApplication::translate("Rewards", "No reward history found"), QString(), QString()});
}

RewardHistoryView::RewardHistoryView(PageChange onPageChange, QWidget* parent)
    : QWidget(parent)
    , m_onPageChange(std::move(onPageChange))
{
    setObjectName(QStringLiteral("rewardHistoryView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(0);
    auto* note = new TextView(QCoreApplication::translate("Rewards", "Shows the history of the nodes you provide to your clients"),
                              labelRegular(TextSize::caption, AppColors::color(AppColors::mutedGrey)), this);
    note->setMaxLines(2);
    column->addWidget(note);
    column->addSpacing(Metrics::sectionGap);
    m_failure = new TextView(QCoreApplication::translate("Rewards", "This page could not be loaded. Showing the last page that did."),
                             urbanistSemiBold(TextSize::body, {.color = AppColors::color(AppColors::alertRed)}), this);
    m_failure->setObjectName(QStringLiteral("rewardLoadFailed"));
    m_failure->setMaxLines(2);
    m_failure->hide();
    column->addWidget(m_failure);

    auto* card = new Panel(AppColors::color(AppColors::cardGrey), Metrics::compactCardRadius, this);
    auto* inner = new QVBoxLayout(card);
    inner->setContentsMargins(0, Metrics::tightGap, 0, Metrics::tightGap);
    inner->setSpacing(0);
    m_body = new RewardTableBody;
    inner->addWidget(new TextTableHeader(m_body, card));
    m_scroll = tableScrollArea(m_body, QCoreApplication::translate("Rewards", "Reward history table"), card);
    m_body->setAutoFillBackground(false);
    inner->addWidget(m_scroll, 1);
    m_divider = new Panel(AppColors::color(AppColors::pagingDivider), 0, card);
    m_divider->setFixedHeight(1);
    inner->addWidget(m_divider);
    m_pagingBar = new QWidget(card);
    m_pagingBar->setObjectName(QStringLiteral("pagingBar"));
    auto* bar = new QHBoxLayout(m_pagingBar);
    bar->setContentsMargins(kPagingSidePadding, Metrics::listGap, Metrics::sectionGap, Metrics::inlineGap);
    bar->setSpacing(0);
    bar->addWidget(new TextView(QCoreApplication::translate("Rewards", "Rows per page:"), urbanistRegular(TextSize::body), m_pagingBar));
    bar->addSpacing(Metrics::inlineGap);
    m_rows = new Dropdown({10, 20, 30, 50, 100}, [this](int rows) { m_onPageChange(1, rows); }, m_pagingBar);
    m_rows->setObjectName(QStringLiteral("rowsPerPage"));
    m_rows->setAccessibleName(QCoreApplication::translate("Rewards", "Rows per page"));
    bar->addWidget(m_rows);
    bar->addStretch(1);
    m_navigation = new PageNavigationBar([this](int page) { m_onPageChange(page, m_shownLimit); }, m_pagingBar);
    bar->addWidget(m_navigation);
    inner->addWidget(m_pagingBar);
    column->addWidget(card, 1);
    setState(RewardState{});
}

void RewardHistoryView::setState(const RewardState& state)
{
    m_failure->setVisible(state.status == RequestStatus::failure);
    m_body->setRows(visibleRewards(state.rewardHistories));
    const bool paging = state.pagination.has_value();
    m_divider->setVisible(paging);
    m_pagingBar->setVisible(paging);
    if (paging)
        m_rows->showValue(state.pagination->itemsPerPage);
    if (state.pagination != m_shownPagination || state.limit != m_shownLimit)
        rebuildNavigation(state);
}

void RewardHistoryView::rebuildNavigation(const RewardState& state)
{
    m_shownPagination = state.pagination;
    m_shownLimit = state.limit;
    if (state.pagination)
        m_navigation->show(static_cast<int>(state.pagination->currentPage), static_cast<int>(state.pagination->totalPages));
    else
        m_navigation->clear();
}

QList<PageButton*> RewardHistoryView::pageButtons() const { return m_navigation->buttons(); }

QString RewardHistoryView::navigationText() const { return m_navigation->text(); }

} // namespace qn
