#include "feature/auth/presentation/views/auth_internet_identity.h"

#include "theme/palette.h"
#include "feature/widgets/default_button.h"
#include "feature/widgets/default_image.h"
#include "feature/widgets/text_view.h"

#include <QVBoxLayout>

namespace qn {

AuthInternetIdentityView::AuthInternetIdentityView(std::function<void()> onStart, QWidget* parent)
    : AuthLayout(parent)
{
    setObjectName(QStringLiteral("authInternetIdentityView"));
    auto* welcome = new TextView(QStringLiteral("Welcome To"), urbanistRegular(14), this);
    body()->addWidget(welcome, 0, Qt::AlignHCenter);
    body()->addSpacing(12);
    body()->addWidget(new DefaultImage(QStringLiteral("assets/images/logo_quenlo.png"), 195, 21, std::nullopt, this), 0, Qt::AlignHCenter);
    body()->addSpacing(48);
    body()->addWidget(new DefaultImage(QStringLiteral("assets/icons/ic_globe.svg"), 160, 160, std::nullopt, this), 0, Qt::AlignHCenter);

    const QColor yellow = AppColors::color(AppColors::accentYellow);
    auto* start = new DefaultButton(QStringLiteral("Start"),
                                    {.textSize = 14, .textColor = Qt::black, .fillColor = yellow, .borderColor = yellow, .height = 52},
                                    std::move(onStart), this);
    start->setObjectName(QStringLiteral("startButton"));
    actions()->addWidget(start);
    actions()->addSpacing(12);
    auto* caption = new TextView(QStringLiteral("Quenlo Network"), labelRegular(14, Qt::black), this);
    actions()->addWidget(caption, 0, Qt::AlignHCenter);
    setFocusProxy(start);
}

} // namespace qn
