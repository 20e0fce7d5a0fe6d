#pragma once

#include "feature/node/home_state.h"
#include "feature/widgets/panel.h"

namespace qn {

class QuenloPoints;
class TextView;

// The balance card of the narrow "Dashboard" page: total balance and today's earnings, each with its
// uptime in words.
class DesktopBalanceContainer final : public Panel {
    Q_OBJECT
public:
    explicit DesktopBalanceContainer(QWidget* parent = nullptr);

    void setState(const HomeState& state);
    [[nodiscard]] QuenloPoints* total() const { return m_total; }
    [[nodiscard]] QuenloPoints* today() const { return m_today; }
    [[nodiscard]] TextView* totalUptime() const { return m_totalUptime; }
    [[nodiscard]] TextView* todayUptime() const { return m_todayUptime; }

private:
    QuenloPoints* m_total;
    QuenloPoints* m_today;
    TextView* m_totalUptime;
    TextView* m_todayUptime;
};

} // namespace qn
