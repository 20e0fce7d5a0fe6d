#pragma once

#include <QWidget>

namespace qn {

// The referral code screen: a code or "Skip" finishes the sign-in (the X linking screen beneath
// reacts to the outcome).
class ReferralRegisterPage final : public QWidget {
    Q_OBJECT
public:
    explicit ReferralRegisterPage(QWidget* parent = nullptr);
};

} // namespace qn
