#pragma once

#include "feature/widgets/panel.h"

namespace qn {

class ToggleSwitch;

// The node's preferences on the profile page: start at login, keep running in the tray, switch on
// again at start, desktop notifications. Tray options are offered only where a tray exists.
class NodeSettingsCard final : public Panel {
    Q_OBJECT
public:
    explicit NodeSettingsCard(QWidget* parent = nullptr);

    [[nodiscard]] ToggleSwitch* startAtLoginSwitch() const { return m_startAtLogin; }
    [[nodiscard]] ToggleSwitch* traySwitch() const { return m_tray; }
    [[nodiscard]] ToggleSwitch* rememberOnSwitch() const { return m_rememberOn; }
    [[nodiscard]] ToggleSwitch* notificationsSwitch() const { return m_notifications; }

private:
    ToggleSwitch* m_startAtLogin = nullptr;
    ToggleSwitch* m_tray = nullptr;
    ToggleSwitch* m_rememberOn = nullptr;
    ToggleSwitch* m_notifications = nullptr;
};

} // namespace qn
