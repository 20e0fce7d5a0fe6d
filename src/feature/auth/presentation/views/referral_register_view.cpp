#include "feature/auth/presentation/views/referral_register_view.h"

#include "theme/metrics.h"
#include "theme/palette.h"
#include "feature/widgets/default_button.h"
#include "feature/widgets/default_image.h"
#include "feature/widgets/default_snack_bar.h"
#include "feature/widgets/text_button.h"
#include "feature/widgets/text_field.h"
#include "feature/widgets/text_view.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QVBoxLayout>

namespace qn {

ReferralRegisterView::ReferralRegisterView(std::function<void()> onSkip, std::function<void(const QString& code)> onSubmit, QWidget* parent)
    : AuthLayout(parent)
    , m_onSkip(std::move(onSkip))
    , m_onSubmit(std::move(onSubmit))
{
    setObjectName(QStringLiteral("referralRegisterView"));
    body()->addWidget(new TextView(QCoreApplication::translate("SignIn", "Referral Code"), urbanistLight(), this), 0, Qt::AlignHCenter);
    body()->addSpacing(Metrics::blockGap);
    const int picture = Metrics::signInPictureSize;
    body()->addWidget(new DefaultImage(QStringLiteral("assets/images/referral_page.png"), picture, picture, std::nullopt, this), 0, Qt::AlignHCenter);
    body()->addSpacing(Metrics::signInPictureGap);

    auto* box = new TextField(QCoreApplication::translate("SignIn", "Enter your invitation code"), this);
    m_field = box->lineEdit();
    m_field->setObjectName(QStringLiteral("referralCodeField"));
    m_field->setAccessibleName(QCoreApplication::translate("SignIn", "Referral code"));
    m_field->setMaxLength(12);
    body()->addWidget(box);
    connect(m_field, &QLineEdit::returnPressed, this, [this] { verify(); });

    const QColor yellow = AppColors::color(AppColors::accentYellow);
    auto* verifyButton = new DefaultButton(QCoreApplication::translate("SignIn", "Verify"),
                                           {.textColor = Qt::black, .fillColor = yellow, .borderColor = yellow},
                                           [this] { verify(); }, this);
    verifyButton->setObjectName(QStringLiteral("verifyButton"));
    actions()->addWidget(verifyButton);
    actions()->addSpacing(Metrics::inlineGap);
    auto* skip = new TextButton(QCoreApplication::translate("SignIn", "Skip"), urbanistSemiBold(TextSize::body, {.underline = true}), [this] {
        if (m_onSkip)
            m_onSkip();
    }, this);
    skip->setObjectName(QStringLiteral("skipButton"));
    actions()->addWidget(skip, 0, Qt::AlignHCenter);
    setFocusProxy(m_field);
    setTabOrder(m_field, verifyButton);
    setTabOrder(verifyButton, skip);
}

void ReferralRegisterView::verify()
{
    const QString code = m_field->text();
    if (code.isEmpty()) {
        showSnackBar(this, QCoreApplication::translate("SignIn", "Please enter a referral code"));
        return;
    }
    if (m_onSubmit)
        m_onSubmit(code);
}

} // namespace qn
