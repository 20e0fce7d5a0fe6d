#include "feature/referral/presentation/referral_view.h"

#include "core/async/spawn.h"
#include "core/platform/clipboard.h"
#include "core/platform/platform.h"
#include "theme/palette.h"
#include "feature/widgets/home_mobile_header.h"
#include "feature/widgets/button_icon.h"
#include "feature/widgets/default_button.h"
#include "feature/widgets/default_image.h"
#include "feature/widgets/default_snack_bar.h"
#include "feature/widgets/panel.h"
#include "feature/widgets/quenlo_points.h"
#include "feature/widgets/responsive.h"
#include "feature/widgets/scroll_column.h"
#include "feature/widgets/text_view.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace qn {

namespace {

const QString kExplanation = QStringLiteral(
    "Quenlo Network has a 2-tier referral system.\n"
    "You will receive rewards not only from the friends you invite, but also from the friends your friends invite.");

Panel* figureCard(bool narrow, QWidget* parent)
{
    auto* card = new Panel(AppColors::color(narrow ? AppColors::panelBlack : AppColors::cardGrey), narrow ? 16 : 30, parent);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(8);
    return card;
}

QuenloPoints* pointsCard(const QString& title, bool narrow, QWidget* parent, QList<QWidget*>& cards)
{
    Panel* card = figureCard(narrow, parent);
    auto* heading = new TextView(title, urbanistSemiBold(16), card);
    heading->setAlignment(Qt::AlignCenter);
    heading->setMaxLines(2);
    heading->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    card->layout()->addWidget(heading);
    auto* points = new QuenloPoints(0,
                                    {.valueSize = 24, .textColor = Qt::white, .iconSize = 24, .iconColor = Qt::black,
                                     .iconBackground = AppColors::color(AppColors::accentYellow), .alignment = Qt::AlignHCenter},
                                    card);
    card->layout()->addWidget(points);
    cards << card;
    return points;
}

TextView* countCard(const QString& title, bool narrow, QWidget* parent, QList<QWidget*>& cards)
{
    Panel* card = figureCard(narrow, parent);
    auto* heading = new TextView(title, urbanistSemiBold(16), card);
    heading->setAlignment(Qt::AlignCenter);
    heading->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    card->layout()->addWidget(heading);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch(1);
    row->addWidget(new ButtonIcon(QStringLiteral("assets/icons/ic_referral.svg"),
                                  {.background = AppColors::color(AppColors::iconCircleGrey), .width = 32, .height = 32, .padding = 8}, {}, card));
    auto* number = new TextView(QStringLiteral("0"), urbanistSemiBold(24), card);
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
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new ScrollColumn(narrow ? QMargins(16, 16, 16, 16) : QMargins(0, 0, 0, 32), this);
    layout->addWidget(scroll);
    QWidget* body = scroll->body();
    QVBoxLayout* column = scroll->column();
    if (narrow) {
        column->addWidget(new HomeMobileHeader(HomeMobileHeader::Form::close, std::nullopt, body));
        column->addSpacing(32);
        column->addWidget(new TextView(QStringLiteral("Referral Program"), urbanistRegular(24), body));
    } else {
        auto* title = new TextView(QStringLiteral("Referral Program"), urbanistSemiBold(18), body);
        title->setMaxLines(2);
        column->addWidget(title);
    }
    column->addSpacing(16);

    m_total = pointsCard(QStringLiteral("Total Referral Rewards"), narrow, body, m_cards);
    m_week = pointsCard(QStringLiteral("This week's Referral Rewards:"), narrow, body, m_cards);
    m_qualified = countCard(QStringLiteral("Qualified Referrals"), narrow, body, m_cards);
    m_pending = countCard(QStringLiteral("Pending Referrals"), narrow, body, m_cards);
    m_grid = new QGridLayout;
    m_grid->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_grid);
    column->addSpacing(16);

    // The code card.
    auto* card = new Panel(AppColors::color(narrow ? AppColors::panelBlack : AppColors::cardGrey), narrow ? 16 : 30, body);
    card->setObjectName(QStringLiteral("referralCodeCard"));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(narrow ? 20 : 32, narrow ? 20 : 32, narrow ? 20 : 32, narrow ? 20 : 32);
    row->setSpacing(32);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    const QColor grey = AppColors::color(AppColors::mutedGrey);
    auto* invite = new TextView(QStringLiteral("Invite your friends to get more rewards!"), urbanistRegular(16), card);
    invite->setMaxLines(0);
    texts->addWidget(invite);
    texts->addSpacing(16);
    auto* explanation = new TextView(kExplanation, urbanistRegular(14, grey), card);
    explanation->setMaxLines(0);
    texts->addWidget(explanation);
    texts->addSpacing(narrow ? 24 : 16);
    auto* codeTitle = new TextView(QStringLiteral("Referral Code"), urbanistRegular(14, grey), card);
    codeTitle->setMaxLines(2);
    texts->addWidget(codeTitle);
    texts->addSpacing(narrow ? 8 : 32);
    m_code = new TextView(QString(), urbanistRegular(24, narrow ? QColor(Qt::white) : grey), card);
    m_code->setObjectName(QStringLiteral("referralCode"));
    m_code->setMaxLines(2);
    texts->addWidget(m_code);
    texts->addSpacing(narrow ? 24 : 64);
    const QColor yellow = AppColors::color(AppColors::accentYellow);
    m_copy = new DefaultButton(QStringLiteral("Copy Referral Code"),
                               {.textSize = 14, .textColor = yellow, .fillColor = Qt::black, .borderColor = yellow, .height = 52},
                               [this] { copyCode(); }, card);
    m_copy->setObjectName(QStringLiteral("copyReferralCode"));
    if (!narrow) {
        m_copy->setFixedWidth(300);
        texts->addWidget(m_copy, 0, Qt::AlignLeft);
    } else {
        texts->addWidget(m_copy);
    }
    row->addLayout(texts, 1);
    if (!narrow) {
        m_picture = new DefaultImage(QStringLiteral("assets/images/referral_info_2.png"), 298, 75, std::nullopt, card);
        row->addWidget(m_picture, 0, Qt::AlignVCenter);
    }
    column->addWidget(card);
    column->addStretch(1);
    arrange();
}

void ReferralView::arrange()
{
    const bool oneRow = !m_narrow && windowWidth(this) >= kOneRowFrom;
    if (m_arranged && oneRow == m_oneRow)
        return;
    m_arranged = true;
    m_oneRow = oneRow;
    for (QWidget* card : m_cards)
        m_grid->removeWidget(card);
    for (int c = 0; c < 4; ++c)
        m_grid->setColumnStretch(c, 0);
    if (m_narrow) {
        m_grid->setVerticalSpacing(12);
        for (int i = 0; i < m_cards.size(); ++i)
            m_grid->addWidget(m_cards[i], i, 0);
        m_grid->setColumnStretch(0, 1);
    } else if (oneRow) {
        m_grid->setHorizontalSpacing(8);
        for (int i = 0; i < m_cards.size(); ++i) {
            m_grid->addWidget(m_cards[i], 0, i);
            m_grid->setColumnStretch(i, 1);
        }
    } else {
        m_grid->setHorizontalSpacing(8);
        m_grid->setVerticalSpacing(16);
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
            showSnackBar(self, QStringLiteral("Referral Code ") + code + QStringLiteral(" Copied to Clipboard"));
    }(QPointer<ReferralView>(this), *m_codeValue));
}

void ReferralView::resizeEvent(QResizeEvent* event)
{
    arrange();
    QWidget::resizeEvent(event);
}

} // namespace qn
