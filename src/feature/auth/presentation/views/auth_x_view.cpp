#include "feature/auth/presentation/views/auth_x_view.h"

#include "theme/metrics.h"
#include "theme/palette.h"
#include "feature/widgets/default_button.h"
#include "feature/widgets/default_image.h"
#include "feature/widgets/text_view.h"

#include <QCoreApplication>
#include <QVBoxLayout>

namespace qn {

AuthXView::AuthXView(std::function<void()> onConnect, QWidget* parent)
    : AuthLayout(parent)
{
    setObjectName(QStringLiteral("authXView"));
    body()->addWidget(new TextView(QCoreApplication::translate("SignIn", "Connect with X"), urbanistLight(), this), 0, Qt::AlignHCenter);
    body()->addSpacing(Metrics::signInPictureGap);
    body()->addWidget(new DefaultImage(QStringLiteral("assets/images/logo_quenlo_x.png"), 256, 90, std::nullopt, this), 0, Qt::AlignHCenter);
    body()->addSpacing(Metrics::signInPictureGap);
    auto* note = new TextView(QCoreApplication::translate("SignIn", "You need to connect to receive rewards"), urbanistRegular(TextSize::body), this);
    note->setMaxLines(0);
    note->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    body()->addWidget(note);

    const QColor yellow = AppColors::color(AppColors::accentYellow);
    auto* connect = new DefaultButton(QCoreApplication::translate("SignIn", "Connect with X"),
                                      {.textColor = Qt::black, .fillColor = yellow, .borderColor = yellow},
                                      std::move(onConnect), this);
    connect->setObjectName(QStringLiteral("connectXButton"));
    actions()->addWidget(connect);
    setFocusProxy(connect);
}

} // namespace qn
