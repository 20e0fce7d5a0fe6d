#include "feature/activity/activity_views.h"

#include "feature/activity/activity_texts.h"
#include "feature/widgets/button_icon.h"
#include "feature/widgets/default_button.h"
#include "feature/widgets/dropdown.h"
#include "feature/widgets/list_card.h"
#include "feature/widgets/narrow_page.h"
#include "feature/widgets/page_navigation.h"
#include "feature/widgets/panel.h"
#include "feature/widgets/text_view.h"
#include "theme/metrics.h"
#include "theme/palette.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace qn {

namespace {

constexpr int kButtonWidth = 170;

QString noteText() { return QCoreApplication::translate("Activity", "What the node did with your X account and your connection, newest first. Kept on this computer only."); }

QString emptyText() { return QCoreApplication::translate("Activity", "No activity yet"); }

TextView* note(QWidget* parent, int maxLines)
{
    auto* view = new TextView(noteText(), labelRegular(TextSize::caption, AppColors::color(AppColors::mutedGrey)), parent);
    view->setMaxLines(maxLines);
    return view;
}

DefaultButton* outlinedButton(const QString& label, std::function<void()> action, QWidget* parent)
{
    auto* button = new DefaultButton(label,
                                     {.textSize = TextSize::body,
                                      .textColor = Qt::white,
                                      .fillColor = Qt::black,
                                      .borderColor = Qt::white,
                                      .height = Metrics::compactControlHeight},
                                     std::move(action), parent);
    button->setAccessibleName(label);
    return button;
}

// A label over its value, in a card.
QVBoxLayout* labelled(const QString& label, const QString& value, QWidget* card, Qt::Alignment align = Qt::AlignLeft)
{
    auto* column = new QVBoxLayout;
    column->setSpacing(Metrics::labelGap);
    auto* title = new TextView(label, labelRegular(TextSize::caption, AppColors::color(AppColors::mutedGrey)), card);
    title->setAlignment(align | Qt::AlignVCenter);
    column->addWidget(title, 0, align);
    auto* text = new TextView(value, labelRegular(TextSize::body), card);
    text->setAlignment(align | Qt::AlignVCenter);
    column->addWidget(text, 0, align);
    return column;
}

QWidget* activityCard(const ActivityRecord& record, QWidget* parent)
{
    const ActivityTexts t = activityTexts(record);
    const auto [card, column] = makeListCard(QStringLiteral("activityCard"), parent);
    auto* top = new QHBoxLayout;
    auto* kind = new TextView(t.kind, urbanistSemiBold(TextSize::subtitle), card);
    top->addWidget(kind, 0, Qt::AlignBaseline);
    top->addSpacing(Metrics::inlineGap);
    auto* address = new TextView(t.address, labelRegular(TextSize::body, AppColors::color(AppColors::mutedGrey)), card);
    address->setElide(true);
    top->addWidget(address, 1, Qt::AlignBaseline);
    column->addLayout(top);
    column->addWidget(tintedPill(t.outcome, t.problem ? AppColors::alertRed : AppColors::accentYellow, card, 0), 0, Qt::AlignLeft);
    // Four columns of fixed shares, so that the figures line up from card to card.
    auto* bottom = new QHBoxLayout;
    bottom->addLayout(labelled(QCoreApplication::translate("Activity", "Time"), t.time, card), 5);
    bottom->addLayout(labelled(QCoreApplication::translate("Activity", "Duration"), t.duration, card), 3);
    bottom->addLayout(labelled(QCoreApplication::translate("Activity", "Records"), t.records, card), 2);
    bottom->addLayout(labelled(QCoreApplication::translate("Activity", "Reward"), t.reward, card, Qt::AlignRight), 2);
    column->addLayout(bottom);
    return card;
}

} // namespace

ActivityButtons::ActivityButtons(const ActivityActions& actions, QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Metrics::inlineGap);
    m_export = outlinedButton(QCoreApplication::translate("Activity", "Export CSV"), actions.exportCsv, this);
    m_export->setObjectName(QStringLiteral("exportActivity"));
    m_clear = outlinedButton(QCoreApplication::translate("Activity", "Clear activity"), {}, this);
    m_clear->setObjectName(QStringLiteral("clearActivity"));
    m_clear->setAction([this, clear = actions.clear] {
        if (!m_confirming) {
            m_confirming = true;
            m_clear->setText(QCoreApplication::translate("Activity", "Confirm clear"));
            m_clear->setAccessibleName(m_clear->text());
            return;
        }
        resetClear();
        clear();
    });
    for (DefaultButton* button : {m_export, m_clear}) {
        button->setFixedWidth(kButtonWidth);
        row->addWidget(button);
    }
}

void ActivityButtons::resetClear()
{
    m_confirming = false;
    m_clear->setText(QCoreApplication::translate("Activity", "Clear activity"));
    m_clear->setAccessibleName(m_clear->text());
}

ActivityTableBody::ActivityTableBody(QWidget* parent)
    : TextTableBody({{QCoreApplication::translate("Activity", "Time"), 1.1},
                     {QCoreApplication::translate("Activity", "Kind"), 0.7},
                     {QCoreApplication::translate("Activity", "Address"), 1.7},
                     {QCoreApplication::translate("Activity", "Duration"), 0.7},
                     {QCoreApplication::translate("Activity", "Records"), 0.6},
                     {QCoreApplication::translate("Activity", "Outcome"), 1.3},
                     {QCoreApplication::translate("Activity", "Reward"), 0.6}},
                    parent)
{
    setObjectName(QStringLiteral("activityTable"));
    setAccessibleName(QCoreApplication::translate("Activity", "Activity"));
    // The outcome in accent yellow, or in red when the job's records did not reach the backend.
    setCellColor([this](int row, int column) -> std::optional<QColor> {
        if (column != 5 || row >= m_problems.size())
            return std::nullopt;
        return AppColors::color(m_problems[row] ? AppColors::alertRed : AppColors::accentYellow);
    });
}

void ActivityTableBody::setRecords(const QList<ActivityRecord>& records)
{
    QList<QStringList> texts;
    m_problems.clear();
    for (const ActivityRecord& record : records) {
        const ActivityTexts t = activityTexts(record);
        texts.append({t.time, t.kind, t.address, t.duration, t.records, t.outcome, t.reward});
        m_problems << t.problem;
    }
    setTexts(texts, {QString(), QString(), emptyText(), QString(), QString(), QString(), QString()});
}

ActivityView::ActivityView(ActivityActions actions, QWidget* parent)
    : QWidget(parent)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("activityView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, Metrics::largeGap);
    column->setSpacing(0);
    auto* top = new QHBoxLayout;
    top->setSpacing(Metrics::sectionGap);
    top->addWidget(note(this, 2), 1, Qt::AlignVCenter);
    m_buttons = new ActivityButtons(m_actions, this);
    top->addWidget(m_buttons, 0, Qt::AlignVCenter);
    column->addLayout(top);
    column->addSpacing(Metrics::sectionGap);

    auto* card = new Panel(AppColors::color(AppColors::cardGrey), Metrics::compactCardRadius, this);
    auto* inner = new QVBoxLayout(card);
    inner->setContentsMargins(0, Metrics::tightGap, 0, Metrics::tightGap);
    inner->setSpacing(0);
    m_body = new ActivityTableBody;
    inner->addWidget(new TextTableHeader(m_body, card));
    inner->addWidget(tableScrollArea(m_body, QCoreApplication::translate("Activity", "Activity table"), card), 1);
    auto* divider = new Panel(AppColors::color(AppColors::pagingDivider), 0, card);
    divider->setFixedHeight(1);
    inner->addWidget(divider);
    auto* pagingBar = new QWidget(card);
    pagingBar->setObjectName(QStringLiteral("pagingBar"));
    auto* bar = new QHBoxLayout(pagingBar);
    bar->setContentsMargins(Metrics::wideCardPadding, Metrics::listGap, Metrics::sectionGap, Metrics::inlineGap);
    bar->setSpacing(0);
    bar->addWidget(new TextView(QCoreApplication::translate("Activity", "Rows per page:"), urbanistRegular(TextSize::body), pagingBar));
    bar->addSpacing(Metrics::inlineGap);
    m_rows = new Dropdown({10, 20, 30, 50, 100}, [this](int rows) { m_actions.pageChange(1, rows); }, pagingBar);
    m_rows->setObjectName(QStringLiteral("rowsPerPage"));
    m_rows->setAccessibleName(QCoreApplication::translate("Activity", "Rows per page"));
    bar->addWidget(m_rows);
    bar->addStretch(1);
    m_navigation = new PageNavigationBar([this](int page) { m_actions.pageChange(page, m_limit); }, pagingBar);
    bar->addWidget(m_navigation);
    inner->addWidget(pagingBar);
    column->addWidget(card, 1);
    setState(ActivityState{});
}

void ActivityView::setState(const ActivityState& state)
{
    m_body->setRecords(state.slice.rows);
    m_limit = state.limit;
    m_rows->showValue(state.limit);
    m_navigation->show(state.slice.currentPage, state.slice.totalPages);
}

MobileActivityView::MobileActivityView(ActivityActions actions, QWidget* parent)
    : QWidget(parent)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("mobileActivityView"));
    const NarrowPage frame(this, {.title = QCoreApplication::translate("Activity", "Activity")});
    QWidget* body = frame.body();
    QVBoxLayout* column = frame.column();
    column->addSpacing(Metrics::inlineGap);
    column->addWidget(note(body, 0));
    column->addSpacing(Metrics::sectionGap);
    m_buttons = new ActivityButtons(m_actions, body);
    column->addWidget(m_buttons, 0, Qt::AlignLeft);
    column->addSpacing(Metrics::sectionGap);
    m_cards = new QVBoxLayout;
    m_cards->setSpacing(Metrics::listGap);
    column->addLayout(m_cards);
    m_empty = new TextView(emptyText(), labelRegular(TextSize::body, AppColors::withOpacity(AppColors::white, AppColors::fadedTextOpacity)), body);
    m_empty->setObjectName(QStringLiteral("noActivity"));
    m_empty->setAlignment(Qt::AlignCenter);
    column->addWidget(m_empty);

    m_paging = new NarrowPagingBar([this](int step) { m_actions.pageChange(m_slice.currentPage + step, m_slice.itemsPerPage); }, nullptr, body);
    column->addWidget(m_paging);
    column->addStretch(1);
    setState(ActivityState{});
}

void MobileActivityView::setState(const ActivityState& state)
{
    m_slice = state.slice;
    while (QLayoutItem* item = m_cards->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const ActivityRecord& record : state.slice.rows)
        m_cards->addWidget(activityCard(record, m_cards->parentWidget()));
    m_empty->setVisible(state.slice.rows.isEmpty());
    m_paging->setVisible(state.slice.totalPages > 1);
    m_paging->showPage(state.slice.currentPage, state.slice.totalPages);
}

int MobileActivityView::cardCount() const { return m_cards->count(); }

QString MobileActivityView::pageText() const { return m_paging->pageText(); }

ButtonIcon* MobileActivityView::previousButton() const { return m_paging->previousButton(); }

ButtonIcon* MobileActivityView::nextButton() const { return m_paging->nextButton(); }

} // namespace qn
