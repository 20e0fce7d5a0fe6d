#pragma once

#include <QWidget>

namespace qn {

class ReferralView;

// The referral page: loads the figures on every visit; wide from a window 750 wide, narrow below.
class ReferralPage final : public QWidget {
    Q_OBJECT
public:
    explicit ReferralPage(QWidget* parent = nullptr);
    // Pushes the page as a full-window route (narrow layout).
    static void push(QWidget* context);

    [[nodiscard]] ReferralView* wideView() const { return m_wide; }
    [[nodiscard]] ReferralView* narrowView() const { return m_narrow; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    ReferralView* m_wide;
    ReferralView* m_narrow;
};

} // namespace qn
