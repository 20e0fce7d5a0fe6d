#include "feature/auth/presentation/views/referral_register_view.h"

#include "app/theme/palette.h"
#include "feature/widgets/default_button.h"
#include "feature/widgets/default_image.h"
#include "feature/widgets/default_snack_bar.h"
#include "feature/widgets/text_button.h"
#include "feature/widgets/text_view.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace qn {

ReferralRegisterView::ReferralRegisterView(std::function<void()> onSkip, std::function<void(const QString& code)> onSubmit, QWidget* parent)
    : AuthLayout(parent)
    , m_onSkip(std::move(onSkip))
    , m_onSubmit(std::move(onSubmit))
{
    setObjectName(QStringLiteral("referralRegisterView"));
    body()->addWidget(new TextView(QStringLiteral("Referral Code"), urbanistLight(), this), 0, Qt::AlignHCenter);
    body()->addSpacing(32);
    body()->addWidget(new DefaultImage(QStringLiteral("assets/images/referral_page.png"), 160, 160, std::nullopt, this), 0, Qt::AlignHCenter);
    body()->addSpacing(40);

    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("referralCodeField"));
    m_field->setAccessibleName(QStringLiteral("Referral code"));
    m_field->setPlaceholderText(QStringLiteral("Enter your invitation code"));
    m_field->setMaxLength(12);
    m_field->setFont(urbanistRegular(16).font());
    m_field->setMinimumHeight(52);
    m_field->setAlignment(Qt::AlignCenter);
    m_field->setStyleSheet(QStringLiteral(
        "QLineEdit { background: #1F1F1F; color: white; border: 1px solid #353535; border-radius: 14px; padding: 0 16px;"
        " selection-background-color: #FFEE54; selection-color: black; }"
        "QLineEdit:focus { border: 1px solid #FFEE54; }"));
    QPalette palette = m_field->palette();
    palette.setColor(QPalette::PlaceholderText, AppColors::color(AppColors::mutedGrey));
    m_field->setPalette(palette);
    body()->addWidget(m_field);
    connect(m_field, &QLineEdit::returnPressed, this, [this] { verify(); });

    const QColor yellow = AppColors::color(AppColors::accentYellow);
    auto* verifyButton = new DefaultButton(QStringLiteral("Verify"),
                                           {.textSize = 14, .textColor = Qt::black, .fillColor = yellow, .borderColor = yellow, .height = 52},
                                           [this] { verify(); }, this);
    verifyButton->setObjectName(QStringLiteral("verifyButton"));
    actions()->addWidget(verifyButton);
    actions()->addSpacing(8);
    auto* skip = new TextButton(QStringLiteral("Skip"), urbanistSemiBold(14, {.underline = true}), [this] {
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
        showSnackBar(this, QStringLiteral("Please enter a referral code"));
        return;
    }
    if (m_onSubmit)
        m_onSubmit(code);
}

} // namespace qn
