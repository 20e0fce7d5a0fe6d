#pragma once

#include <QPointer>
#include <QWidget>

namespace qn {

class BottomSheet;
class ButtonIcon;
class ReferralRegisterPage;

// The X linking screen, pushed after the identity sign-in. It opens X's sign-in in a sheet, pushes
// the referral code screen when the backend asks for one, and returns to the root once the account
// is linked.
class AuthXPage final : public QWidget {
    Q_OBJECT
public:
    explicit AuthXPage(QWidget* parent = nullptr);

    [[nodiscard]] BottomSheet* loginSheet() const { return m_sheet; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void openLoginSheet(const QString& url);

    ButtonIcon* m_close;
    QPointer<BottomSheet> m_sheet;
    QPointer<ReferralRegisterPage> m_referralPage;
};

} // namespace qn
