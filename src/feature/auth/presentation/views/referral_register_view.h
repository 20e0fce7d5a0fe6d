#pragma once

#include "feature/auth/presentation/views/auth_layout.h"

#include <functional>

class QLineEdit;

namespace qn {

// The referral code screen: a field for the code (at most 12 characters), "Verify" and "Skip".
class ReferralRegisterView final : public AuthLayout {
    Q_OBJECT
public:
    ReferralRegisterView(std::function<void()> onSkip, std::function<void(const QString& code)> onSubmit, QWidget* parent = nullptr);

    [[nodiscard]] QLineEdit* field() const { return m_field; }

private:
    void verify();

    QLineEdit* m_field;
    std::function<void()> m_onSkip;
    std::function<void(const QString&)> m_onSubmit;
};

} // namespace qn
