#pragma once

#include "feature/app/data/twitter_entity.h"

#include <QWidget>

#include <functional>

namespace qn {

class EarningContainer;
class HomeMobileHeader;
class TotalEarning;

// The narrow layout: one scrolling column with the header, the total balance card and today's
// earnings with the On/Off control.
class HomeMobileView final : public QWidget {
    Q_OBJECT
public:
    HomeMobileView(TwitterEntity twitter, std::function<void(bool)> toggle, QWidget* parent = nullptr);

    void setTwitter(const TwitterEntity& twitter);
    // Runs the toggle action with `active` (the On/Off control's action).
    void startTimer(bool active);

    [[nodiscard]] TotalEarning* totalEarning() const { return m_total; }
    [[nodiscard]] EarningContainer* earningContainer() const { return m_earning; }

private:
    std::function<void(bool)> m_toggle;
    HomeMobileHeader* m_header;
    TotalEarning* m_total;
    EarningContainer* m_earning;
};

} // namespace qn
