#include "feature/referral/presentation/referral_tiers_picture.h"

#include "feature/widgets/default_image.h"
#include "feature/widgets/text_view.h"
#include "theme/palette.h"
#include "theme/textstyle.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>

namespace qn {

namespace {

// Where the picture's columns stand (their centres) and the line the labels sit on.
constexpr std::array<int, 3> kTierCentres = {31, 153, 276};
constexpr qreal kTierBaseline = 71.5;

} // namespace

ReferralTiersPicture::ReferralTiersPicture(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("referralTiersPicture"));
    setFixedSize(kWidth, kHeight);
    new DefaultImage(QStringLiteral("assets/images/referral_info_2.png"), kWidth, kHeight, std::nullopt, this);
    const std::array<std::pair<QString, QColor>, 3> labels = {{
        {QCoreApplication::translate("Referral", "You", "the user in the referral picture"), AppColors::color(AppColors::accentYellow)},
        {QCoreApplication::translate("Referral", "Tier 1", "friends the user invited"), Qt::white},
        {QCoreApplication::translate("Referral", "Tier 2", "friends those friends invited"), AppColors::color(AppColors::mutedGrey)},
    }};
    for (const auto& [text, color] : labels) {
        auto* label = new TextView(text, labelSemiBold(TextSize::micro, {.color = color}), this);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        label->raise();
        m_labels << label;
    }
    setAccessibleName(QCoreApplication::translate("Referral", "You, Tier 1 and Tier 2: you earn from the friends you invite and from the friends they invite"));
    placeLabels();
}

void ReferralTiersPicture::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeLabels();
}

void ReferralTiersPicture::placeLabels()
{
    for (int i = 0; i < m_labels.size(); ++i) {
        TextView* label = m_labels[i];
        const QSize size = label->sizeHint();
        const QFontMetricsF metrics(label->textStyle().font());
        // The text's baseline on the picture's line: the line box centres the text.
        const qreal top = kTierBaseline - (size.height() + metrics.ascent() - metrics.descent()) / 2.0;
        const int left = std::clamp(kTierCentres[static_cast<size_t>(i)] - size.width() / 2, 0, std::max(0, width() - size.width()));
        label->setGeometry(left, static_cast<int>(std::lround(top)), size.width(), size.height());
    }
}

} // namespace qn
