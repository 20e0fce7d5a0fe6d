#include "feature/widgets/home_mobile_header.h"

#include "core/navigation/navigator.h"
#include "feature/widgets/button_icon.h"
#include "feature/widgets/default_image.h"
#include "feature/widgets/rounded_image.h"
#include "theme/metrics.h"

#include <QCoreApplication>
#include <QHBoxLayout>

namespace qn {

HomeMobileHeader::HomeMobileHeader(Form form, std::optional<TwitterEntity> twitter, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("homeMobileHeader"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto* logo = new DefaultImage(QStringLiteral("assets/images/logo_quenlo_short.png"), Metrics::shortLogoWidth, Metrics::logoHeight, std::nullopt, this);
    row->addWidget(logo, 0, Qt::AlignVCenter);
    row->addStretch(1);
    if (form == Form::close) {
        auto* close = new ButtonIcon(QStringLiteral("assets/icons/ic_close_black.svg"), {.background = Qt::black, .padding = 0},
                                     [this] {
                                         if (Navigator* navigator = Navigator::of(this))
                                             navigator->pop();
                                     },
                                     this);
        close->setObjectName(QStringLiteral("closeButton"));
        Navigator::markEscapeButton(close); // Escape closes the page as this button does
        close->setAccessibleName(QCoreApplication::translate("Widgets", "Close"));
        row->addWidget(close);
    } else if (twitter) {
        m_avatar = new RoundedImage(twitter->thumbnail, Metrics::iconButtonSize, this);
        m_avatar->setObjectName(QStringLiteral("profileAvatar"));
        m_avatar->setAccessibleName(QCoreApplication::translate("Widgets", "Profile"));
        m_avatar->setAction([this] { Navigator::pushRoute(this, QStringLiteral("profile")); });
        row->addWidget(m_avatar);
    } else {
        const int size = Metrics::iconButtonSize;
        row->addWidget(new DefaultImage(QStringLiteral("assets/icons/ic_default_profile.svg"), size, size, std::nullopt, this));
    }
    setFixedHeight(Metrics::iconButtonSize);
}

void HomeMobileHeader::setTwitter(const TwitterEntity& twitter)
{
    if (m_avatar)
        m_avatar->setAddress(twitter.thumbnail);
}

} // namespace qn
