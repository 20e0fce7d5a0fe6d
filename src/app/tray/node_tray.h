#pragma once

#include "feature/node/home_state.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace qn {

// The node in the desktop's tray, where there is one: its state (off, connecting, on) in the icon
// and the tooltip, and a menu to open the window, switch the node on or off, and quit. Its message
// stands in for the desktop's notifications where no notification service runs.
class NodeTray final : public QObject {
    Q_OBJECT
public:
    enum class Status { off, connecting, on };

    // `openWindow` brings the main window back. Nothing is shown when the desktop has no tray.
    explicit NodeTray(std::function<void()> openWindow, QObject* parent = nullptr);
    ~NodeTray() override;

    // The process's tray, once created.
    [[nodiscard]] static NodeTray* instance();
    // Whether closing the main window hides it instead of ending the process: only with a tray
    // icon shown and the user's setting on (never hidden with no way back).
    [[nodiscard]] static bool keepsRunning();

    [[nodiscard]] bool isShown() const;
    [[nodiscard]] Status status() const { return m_status; }
    [[nodiscard]] static Status statusOf(const NodeStatus& node);
    [[nodiscard]] QString toolTip() const;
    [[nodiscard]] QAction* toggleAction() const { return m_toggle; }
    [[nodiscard]] QMenu* menu() const { return m_menu.get(); }
    // Shows a message by the icon; false where no tray icon is shown.
    bool showMessage(const QString& summary, const QString& body);

private:
    void apply(const HomeState& state);

    std::function<void()> m_openWindow;
    QSystemTrayIcon* m_icon = nullptr;
    std::unique_ptr<QMenu> m_menu;
    QAction* m_toggle = nullptr;
    Status m_status = Status::off;
};

} // namespace qn
