#include "feature/rewards/presentation/reward_history_view.h"

#include "theme/metrics.h"
#include "theme/palette.h"
#include "feature/rewards/presentation/page_button.h"
#include "feature/rewards/presentation/reward_rows.h"
#include "feature/widgets/dropdown.h"
#include "feature/widgets/panel.h"
#include "feature/widgets/scroll_column.h"
#include "feature/widgets/text_view.h"

#include <QHBoxLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qn {

namespace {

constexpr int kSidePadding = Metrics::wideCardPadding; // of the table's columns and rules

// The table's header: the four column titles on card grey, over the body's columns (the body may be
// narrower than the header by its scroll bar).
class RewardTableHeader final : public QWidget {
public:
    RewardTableHeader(RewardTableBody* body, QWidget* parent)
        : QWidget(parent)
        , m_body(body)
    {
        setFixedHeight(RewardTableBody::kRowHeight);
        body->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_body && event->type() == QEvent::Resize)
            update();
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const TextStyle style = labelBold();
        p.setFont(style.font());
        p.setPen(style.color);
        const auto edges = RewardTableBody::columnEdges(m_body->width() > 0 ? m_body->width() : width());
        const QStringList titles{QStringLiteral("Date"), QStringLiteral("Reward Type"), QStringLiteral("Reward Points"), QStringLiteral("Status")};
        for (int c = 0; c < 4; ++c)
            p.drawText(QRectF(edges[c], 0, edges[c + 1] - edges[c], height()), Qt::AlignLeft | Qt::AlignVCenter, titles[c]);
        p.setPen(AppColors::color(AppColors::tableHeaderRule));
        p.drawLine(kSidePadding, height() - 1, width() - kSidePadding, height() - 1);
    }

private:
    const RewardTableBody* m_body;
};

} // namespace

std::array<qreal, 5> RewardTableBody::columnEdges(qreal width)
{
    const qreal total = kWeights[0] + kWeights[1] + kWeights[2] + kWeights[3];
    const qreal usable = std::max<qreal>(0, width - 2 * kSidePadding);
    std::array<qreal, 5> edges{};
    edges[0] = kSidePadding;
    for (int c = 0; c < 4; ++c)
        edges[c + 1] = edges[c] + usable * kWeights[c] / total;
    return edges;
}

RewardTableBody::RewardTableBody(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("rewardTable"));
    setAttribute(Qt::WA_TranslucentBackground);
}

void RewardTableBody::setRows(const QList<RewardHistoryEntity>& rows)
{
    m_rows = rows;
    updateGeometry();
    setMinimumHeight(sizeHint().height());
    update();
}

QSize RewardTableBody::sizeHint() const { return {600, static_cast<int>(std::max<qsizetype>(1, m_rows.size())) * kRowHeight}; }

QStringList RewardTableBody::cellTexts(int index) const
{
    if (m_rows.isEmpty())
        return {QString(), QStringLiteral("No reward history found"), QString(), QString()};
    const RewardRowTexts t = rewardRowTexts(m_rows.at(index));
    return {t.date, t.type, t.points, t.status};
}

void RewardTableBody::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const auto edges = columnEdges(width());
    const TextStyle cell = labelRegular(TextSize::body);
    p.setFont(cell.font());
    const int count = m_rows.isEmpty() ? 1 : static_cast<int>(m_rows.size());
    for (int r = 0; r < count; ++r) {
        const QRectF row(0, r * kRowHeight, width(), kRowHeight);
        if (!row.intersects(event->rect()))
            continue;
        const QStringList texts = cellTexts(r);
        for (int c = 0; c < 4; ++c) {
            QColor color = Qt::white;
            if (m_rows.isEmpty())
                color = AppColors::withOpacity(AppColors::white, AppColors::fadedTextOpacity);
            else if (c == 3)
                color = AppColors::color(AppColors::accentYellow);
            p.setPen(color);
            const QRectF box(edges[c], row.top(), edges[c + 1] - edges[c] - Metrics::inlineGap, kRowHeight);
            p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, p.fontMetrics().elidedText(texts[c], Qt::ElideRight, static_cast<int>(box.width())));
        }
        if (r + 1 < count) {
            p.setPen(AppColors::color(AppColors::tableRowRule));
            p.drawLine(QPointF(kSidePadding, row.bottom()), QPointF(width() - kSidePadding, row.bottom()));
        }
    }
}

RewardHistoryView::RewardHistoryView(PageChange onPageChange, QWidget* parent)
    : QWidget(parent)
    , m_onPageChange(std::move(onPageChange))
{
    setObjectName(QStringLiteral("rewardHistoryView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(0);
    auto* note = new TextView(QStringLiteral("Shows the history of the nodes you provide to your clients"),
                              labelRegular(TextSize::caption, AppColors::color(AppColors::mutedGrey)), this);
    note->setMaxLines(2);
    column->addWidget(note);
    column->addSpacing(Metrics::sectionGap);
    m_failure = new TextView(QStringLiteral("This page could not be loaded. Showing the last page that did."),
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
    inner->addWidget(new RewardTableHeader(m_body, card));
    m_scroll = new QScrollArea(card);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setStyleSheet(slimScrollBarStyle());
    m_scroll->setWidget(m_body);
    m_body->setAutoFillBackground(false);
    inner->addWidget(m_scroll, 1);
    m_divider = new Panel(AppColors::color(AppColors::pagingDivider), 0, card);
    m_divider->setFixedHeight(1);
    inner->addWidget(m_divider);
    m_pagingBar = new QWidget(card);
    m_pagingBar->setObjectName(QStringLiteral("pagingBar"));
    auto* bar = new QHBoxLayout(m_pagingBar);
    bar->setContentsMargins(kSidePadding, Metrics::listGap, Metrics::sectionGap, Metrics::inlineGap);
    bar->setSpacing(0);
    bar->addWidget(new TextView(QStringLiteral("Rows per page:"), urbanistRegular(TextSize::body), m_pagingBar));
    bar->addSpacing(Metrics::inlineGap);
    m_rows = new Dropdown({10, 20, 30, 50, 100}, [this](int rows) { m_onPageChange(1, rows); }, m_pagingBar);
    m_rows->setObjectName(QStringLiteral("rowsPerPage"));
    bar->addWidget(m_rows);
    bar->addStretch(1);
    m_navigation = new QHBoxLayout;
    m_navigation->setSpacing(Metrics::tightGap);
    bar->addLayout(m_navigation);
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
    while (QLayoutItem* item = m_navigation->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (!state.pagination)
        return;
    const int current = static_cast<int>(state.pagination->currentPage);
    const int rows = state.limit;
    for (const PageNavItem& item : pageNavigation(current, static_cast<int>(state.pagination->totalPages))) {
        if (item.kind == PageNavItem::Kind::ellipsis) {
            auto* dots = new TextView(QStringLiteral("..."), urbanistRegular(TextSize::body), m_pagingBar);
            dots->setObjectName(QStringLiteral("ellipsis"));
            m_navigation->addWidget(dots, 0, Qt::AlignVCenter);
            continue;
        }
        auto* button = new PageButton(item, item.kind == PageNavItem::Kind::page && item.page == current, m_pagingBar);
        const int page = item.page;
        connect(button, &QAbstractButton::clicked, this, [this, page, rows] { m_onPageChange(page, rows); });
        m_navigation->addWidget(button);
    }
}

QList<PageButton*> RewardHistoryView::pageButtons() const { return m_pagingBar->findChildren<PageButton*>(); }

QString RewardHistoryView::navigationText() const
{
    QStringList parts;
    for (int i = 0; i < m_navigation->count(); ++i) {
        QWidget* w = m_navigation->itemAt(i)->widget();
        if (auto* button = qobject_cast<PageButton*>(w)) {
            switch (button->item().kind) {
            case PageNavItem::Kind::first:
                parts << QStringLiteral("first");
                break;
            case PageNavItem::Kind::previous:
                parts << QStringLiteral("previous");
                break;
            case PageNavItem::Kind::next:
                parts << QStringLiteral("next");
                break;
            case PageNavItem::Kind::last:
                parts << QStringLiteral("last");
                break;
            default:
                parts << QString::number(button->item().page);
            }
        } else if (w) {
            parts << QStringLiteral("...");
        }
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace qn
