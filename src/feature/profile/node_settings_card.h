#pragma once

#include "feature/widgets/panel.h"

namespace qn {

class Dropdown;
class ToggleSwitch;

// The node's preferences on the profile page: start at login, keep running in the tray, switch on
// again at start. Tray options are offered only where a tray exists.
class NodeSettingsCard final : public Panel {
    Q_OBJECT
public:
    explicit NodeSettingsCard(QWidget* parent = nullptr);

    [[nodiscard]] ToggleSwitch* startAtLoginSwitch() const { return m_startAtLogin; }
    [[nodiscard]] ToggleSwitch* traySwitch() const { return m_tray; }
    [[nodiscard]] ToggleSwitch* rememberOnSwitch() const { return m_rememberOn; }

private:
    ToggleSwitch* m_startAtLogin = nullptr;
    ToggleSwitch* m_tray = nullptr;
    ToggleSwitch* m_rememberOn = nullptr;
};

// The desktop notifications on the profile page: a switch per kind (X session ended, signed out,
// paused and resumed by a limit, offline for a long while), each on by default.
class NotificationSettingsCard final : public Panel {
    Q_OBJECT
public:
    explicit NotificationSettingsCard(QWidget* parent = nullptr);

    // In the order above.
    [[nodiscard]] const QList<ToggleSwitch*>& switches() const { return m_switches; }

private:
    QList<ToggleSwitch*> m_switches;
};

// The user's limits on the node, on the profile page: pause on battery power, pause on a metered
// connection (both off by default), and how many job windows may run at once (2 by default). Each
// change is stored at once and reaches the running node.
class NodeLimitsCard final : public Panel {
    Q_OBJECT
public:
    explicit NodeLimitsCard(QWidget* parent = nullptr);

    [[nodiscard]] ToggleSwitch* batterySwitch() const { return m_battery; }
    [[nodiscard]] ToggleSwitch* meteredSwitch() const { return m_metered; }
    [[nodiscard]] Dropdown* windowsDropdown() const { return m_windows; }

private:
    ToggleSwitch* m_battery;
    ToggleSwitch* m_metered;
    Dropdown* m_windows;
};

} // namespace qn
