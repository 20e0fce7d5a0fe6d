#include "feature/auth/presentation/views/auth_internet_identity.h"

#include "theme/metrics.h"
#include "theme/palette.h"
#include "feature/widgets/default_button.h"
#include "feature/widgets/default_image.h"
#include "feature/widgets/text_view.h"

#include <QCoreApplication>
#include <QVBoxLayout>

namespace qn {

AuthInternetIdentityView::AuthInternetIdentityView(std::function<void()> onStart, QWidget* parent)
    : AuthLayout(parent)
{
    setObjectName(QStringLiteral("authInternetIdentityView"));
    auto* welcome = new TextView(QCoreApplication::translate("SignIn", "Welcome To"), urbanistRegular(TextSize::body), this);
    body()->addWidget(welcome, 0, Qt::AlignHCenter);
    body()->addSpacing(Metrics::listGap);
    body()->addWidget(new DefaultImage(QStringLiteral("assets/images/logo_quenlo.png"), Metrics::logoWidth, Metrics::logoHeight, std::nullopt, this), 0,
                      Qt::AlignHCenter);
    body()->addSpacing(48);
    const int picture = Metrics::signInPictureSize;
    body()->addWidget(new DefaultImage(QStringLiteral("assets/icons/ic_globe.svg"), picture, picture, std::nullopt, this), 0, Qt::AlignHCenter);

    const QColor yellow = AppColors::color(AppColors::accentYellow);
    auto* start = new DefaultButton(QCoreApplication::translate("SignIn", "Start"),
                                    {.textColor = Qt::black, .fillColor = yellow, .borderColor = yellow},
                                    std::move(onStart), this);
    start->setObjectName(QStringLiteral("startButton"));
    actions()->addWidget(start);
    actions()->addSpacing(Metrics::listGap);
    auto* caption = new TextView(QStringLiteral("Quenlo Network"), labelRegular(TextSize::body, Qt::black), this);
    actions()->addWidget(caption, 0, Qt::AlignHCenter);
    setFocusProxy(start);
}

} // namespace qn
