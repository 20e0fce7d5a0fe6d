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
    explicit HomeMobileView(TwitterEntity twitter, QWidget* parent = nullptr);

    void setTwitter(const TwitterEntity& twitter);

    [[nodiscard]] TotalEarning* totalEarning() const { return m_total; }
    [[nodiscard]] EarningContainer* earningContainer() const { return m_earning; }

private:
    HomeMobileHeader* m_header;
    TotalEarning* m_total;
    EarningContainer* m_earning;
};

} // namespace qn
