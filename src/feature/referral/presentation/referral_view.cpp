#include "feature/referral/presentation/referral_view.h"

#include "feature/referral/presentation/referral_tiers_picture.h"

#include "core/async/spawn.h"
#include "core/platform/clipboard.h"
#include "core/platform/platform.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "feature/widgets/button_icon.h"
#include "feature/widgets/default_button.h"
#include "feature/widgets/default_image.h"
#include "feature/widgets/default_snack_bar.h"
#include "feature/widgets/narrow_page.h"
#include "feature/widgets/panel.h"
#include "feature/widgets/quenlo_points.h"
#include "feature/widgets/responsive.h"
#include "feature/widgets/scroll_column.h"
#include "feature/widgets/text_view.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace qn {

namespace {

// The two lines of the explanation, each translated on its own.
QString referralExplanation()
{
    return QCoreApplication::translate("Referral", "Quenlo Network has a 2-tier referral system.") + QLatin1Char('\n')
        + QCoreApplication::translate("Referral", "You will receive rewards not only from the friends you invite, but also from the friends your friends invite.");
}

// The cards: black with smaller corners on the narrow page, card grey on the wide one.
Panel* referralCard(bool narrow, QWidget* parent)
{
    const QColor fill = AppColors::color(narrow ? AppColors::panelBlack : AppColors::cardGrey);
    return new Panel(fill, narrow ? Metrics::compactCardRadius : Metrics::cardRadius, parent);
}

Panel* figureCard(bool narrow, QWidget* parent)
{
    Panel* figure = referralCard(narrow, parent);
    auto* column = new QVBoxLayout(figure);
    column->setContentsMargins(Metrics::cardPadding, Metrics::cardPadding, Metrics::cardPadding, Metrics::cardPadding);
    column->setSpacing(Metrics::inlineGap);
    return figure;
}

QuenloPoints* pointsCard(const QString& title, bool narrow, QWidget* parent, QList<QWidget*>& cards)
{
    Panel* card = figureCard(narrow, parent);
    auto* heading = new TextView(title, urbanistSemiBold(TextSize::subtitle), card);
    heading->setAlignment(Qt::AlignCenter);
    heading->setMaxLines(2);
    heading->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    card->layout()->addWidget(heading);
    auto* points = new QuenloPoints(0,
                                    {.valueSize = TextSize::title, .textColor = Qt::white, .iconSize = Metrics::iconSize, .iconColor = Qt::black,
                                     .iconBackground = AppColors::color(AppColors::accentYellow), .alignment = Qt::AlignHCenter},
                                    card);
    card->layout()->addWidget(points);
    cards << card;
    return points;
}

TextView* countCard(const QString& title, bool narrow, QWidget* parent, QList<QWidget*>& cards)
{
    Panel* card = figureCard(narrow, parent);
    auto* heading = new TextView(title, urbanistSemiBold(TextSize::subtitle), card);
    heading->setAlignment(Qt::AlignCenter);
    heading->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    card->layout()->addWidget(heading);
    auto* row = new QHBoxLayout;
    row->setSpacing(Metrics::inlineGap);
    row->addStretch(1);
    row->addWidget(new ButtonIcon(QStringLiteral("assets/icons/ic_referral.svg"),
                                  {.background = AppColors::color(AppColors::iconCircleGrey),
                                   .width = Metrics::iconBoxSize,
                                   .height = Metrics::iconBoxSize,
                                   .padding = 8},
                                  {}, card));
    auto* number = new TextView(QStringLiteral("0"), urbanistSemiBold(TextSize::title), card);
    row->addWidget(number);
    row->addStretch(1);
    static_cast<QVBoxLayout*>(card->layout())->addLayout(row);
    cards << card;
    return number;
}

} // namespace

ReferralView::ReferralView(bool narrow, QWidget* parent)
    : QWidget(parent)
    , m_narrow(narrow)
{
    setObjectName(narrow ? QStringLiteral("mobileReferralView") : QStringLiteral("referralView"));
    QWidget* body = nullptr;
    QVBoxLayout* column = nullptr;
    if (narrow) {
        const NarrowPage frame(this, {.title = QCoreApplication::translate("Referral", "Referral Program")});
        body = frame.body();
        column = frame.column();
    } else {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* scroll = new ScrollColumn(QMargins(0, 0, 0, Metrics::pageBottomPadding), this);
        layout->addWidget(scroll);
        body = scroll->body();
        column = scroll->column();
        auto* title = new TextView(QCoreApplication::translate("Referral", "Referral Program"), urbanistSemiBold(TextSize::heading), body);
        title->setMaxLines(2);
        column->addWidget(title);
    }
    column->addSpacing(Metrics::sectionGap);

    m_total = pointsCard(QCoreApplication::translate("Referral", "Total Referral Rewards"), narrow, body, m_cards);
    m_week = pointsCard(QCoreApplication::translate("Referral", "This week's Referral Rewards:"), narrow, body, m_cards);
    m_qualified = countCard(QCoreApplication::translate("Referral", "Qualified Referrals"), narrow, body, m_cards);
    m_pending = countCard(QCoreApplication::translate("Referral", "Pending Referrals"), narrow, body, m_cards);
    m_grid = new QGridLayout;
    m_grid->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_grid);
    column->addSpacing(Metrics::sectionGap);

    // The code card.
    Panel* codeCard = referralCard(narrow, body);
    codeCard->setObjectName(QStringLiteral("referralCodeCard"));
    auto* row = new QHBoxLayout(codeCard);
    const int padding = narrow ? Metrics::cardPadding : Metrics::blockGap;
    row->setContentsMargins(padding, padding, padding, padding);
    row->setSpacing(Metrics::blockGap);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    const QColor grey = AppColors::color(AppColors::mutedGrey);
    auto* invite = new TextView(QCoreApplication::translate("Referral", "Invite your friends to get more rewards!"), urbanistRegular(TextSize::subtitle), codeCard);
    invite->setMaxLines(0);
    texts->addWidget(invite);
    texts->addSpacing(Metrics::sectionGap);
    auto* explanation = new TextView(referralExplanation(), urbanistRegular(TextSize::body, grey), codeCard);
    explanation->setMaxLines(0);
    texts->addWidget(explanation);
    texts->addSpacing(narrow ? Metrics::largeGap : Metrics::sectionGap);
    auto* codeTitle = new TextView(QCoreApplication::translate("Referral", "Referral Code"), urbanistRegular(TextSize::body, grey), codeCard);
    codeTitle->setMaxLines(2);
    texts->addWidget(codeTitle);
    texts->addSpacing(narrow ? Metrics::inlineGap : Metrics::blockGap);
    m_code = new TextView(QString(), urbanistRegular(TextSize::title, narrow ? QColor(Qt::white) : grey), codeCard);
    m_code->setObjectName(QStringLiteral("referralCode"));
    m_code->setMaxLines(2);
    texts->addWidget(m_code);
    texts->addSpacing(narrow ? Metrics::largeGap : Metrics::spacerGap);
    const QColor yellow = AppColors::color(AppColors::accentYellow);
    m_copy = new DefaultButton(QCoreApplication::translate("Referral", "Copy Referral Code"),
                               {.textColor = yellow, .fillColor = Qt::black, .borderColor = yellow},
                               [this] { copyCode(); }, codeCard);
    m_copy->setObjectName(QStringLiteral("copyReferralCode"));
    if (!narrow) {
        m_copy->setFixedWidth(300);
        texts->addWidget(m_copy, 0, Qt::AlignLeft);
    } else {
        texts->addWidget(m_copy);
    }
    row->addLayout(texts, 1);
    if (!narrow) {
        m_picture = new ReferralTiersPicture(codeCard);
        row->addWidget(m_picture, 0, Qt::AlignVCenter);
    }
    column->addWidget(codeCard);
    column->addStretch(1);
    arrange();
}

void ReferralView::arrange()
{
    const bool oneRow = !m_narrow && windowWidth(this) >= Metrics::referralOneRowFrom;
    if (m_arranged && oneRow == m_oneRow)
        return;
    m_arranged = true;
    m_oneRow = oneRow;
    for (QWidget* card : m_cards)
        m_grid->removeWidget(card);
    for (int c = 0; c < 4; ++c)
        m_grid->setColumnStretch(c, 0);
    if (m_narrow) {
        m_grid->setVerticalSpacing(Metrics::listGap);
        for (int i = 0; i < m_cards.size(); ++i)
            m_grid->addWidget(m_cards[i], i, 0);
        m_grid->setColumnStretch(0, 1);
    } else if (oneRow) {
        m_grid->setHorizontalSpacing(Metrics::cardGap);
        for (int i = 0; i < m_cards.size(); ++i) {
            m_grid->addWidget(m_cards[i], 0, i);
            m_grid->setColumnStretch(i, 1);
        }
    } else {
        m_grid->setHorizontalSpacing(Metrics::cardGap);
        m_grid->setVerticalSpacing(Metrics::sectionGap);
        for (int i = 0; i < m_cards.size(); ++i)
            m_grid->addWidget(m_cards[i], i / 2, i % 2);
        m_grid->setColumnStretch(0, 1);
        m_grid->setColumnStretch(1, 1);
    }
    if (m_picture)
        m_picture->setVisible(oneRow);
}

void ReferralView::setState(const ReferralState& state)
{
    const ReferralStatsEntity stats = state.referralStatsEntity.value_or(ReferralStatsEntity{});
    m_total->setValue(stats.totalReferralRewards);
    m_week->setValue(stats.thisWeekReferralRewards);
    m_qualified->setText(QString::number(stats.qualifiedReferrals));
    m_pending->setText(QString::number(stats.pendingReferrals));
    m_codeValue = state.referralCode;
    m_code->setText(state.referralCode.value_or(QString()));
}

QString ReferralView::figureText(int index) const
{
    switch (index) {
    case 0:
        return m_total->valueText();
    case 1:
        return m_week->valueText();
    case 2:
        return m_qualified->text();
    default:
        return m_pending->text();
    }
}

void ReferralView::copyCode()
{
    if (!m_codeValue)
        return;
    spawn([](QPointer<ReferralView> self, QString code) -> QCoro::Task<> {
        co_await Platform::clipboard().setText(code);
        if (self && self->isVisible())
            showSnackBar(self, QCoreApplication::translate("Referral", "Referral Code ") + code + QCoreApplication::translate("Referral", " Copied to Clipboard"));
    }(QPointer<ReferralView>(this), *m_codeValue));
}

void ReferralView::resizeEvent(QResizeEvent* event)
{
    arrange();
    QWidget::resizeEvent(event);
}

} // namespace qn
