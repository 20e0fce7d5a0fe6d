#pragma once

#include "feature/widgets/panel.h"

namespace qn {

class QuenloPoints;
class TextView;

// A figure card of the wide dashboard: its title, the points figure in yellow, and an uptime line.
class BalanceInfo final : public Panel {
    Q_OBJECT
public:
    explicit BalanceInfo(QString title, QWidget* parent = nullptr);

    void set(double value, const QString& uptime);
    [[nodiscard]] QuenloPoints* points() const { return m_points; }
    [[nodiscard]] TextView* uptimeLine() const { return m_uptime; }

private:
    QuenloPoints* m_points;
    TextView* m_uptime;
};

} // namespace qn
