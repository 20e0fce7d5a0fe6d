#pragma once

#include "feature/node/home_state.h"
#include "feature/widgets/panel.h"

namespace qn {

class QuenloPoints;
class RowText;

// The narrow home's total balance card, on accent yellow: the balance, network quality and ping,
// and the total uptime.
class TotalEarning final : public Panel {
    Q_OBJECT
public:
    explicit TotalEarning(QWidget* parent = nullptr);

    void setState(const HomeState& state);
    [[nodiscard]] QuenloPoints* balance() const { return m_balance; }
    [[nodiscard]] RowText* networkQuality() const { return m_quality; }
    [[nodiscard]] RowText* ping() const { return m_ping; }
    [[nodiscard]] RowText* uptime() const { return m_uptime; }

private:
    QuenloPoints* m_balance;
    RowText* m_quality;
    RowText* m_ping;
    RowText* m_uptime;
};

} // namespace qn
