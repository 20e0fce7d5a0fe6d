#pragma once

#include <QWidget>

namespace qn {

class MobileRewardHistoryView;
class RewardHistoryView;

// The reward history page: starts again at page 1 with 30 rows on every visit; the wide table from a
// window 750 wide, the narrow card list below that.
class RewardPage final : public QWidget {
    Q_OBJECT
public:
    explicit RewardPage(QWidget* parent = nullptr);
    // Pushes the page as a full-window route (narrow layout).
    static void push(QWidget* context);

    [[nodiscard]] RewardHistoryView* wideView() const { return m_wide; }
    [[nodiscard]] MobileRewardHistoryView* narrowView() const { return m_narrow; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    RewardHistoryView* m_wide;
    MobileRewardHistoryView* m_narrow;
};

} // namespace qn
