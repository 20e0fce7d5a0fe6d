#pragma once

#include "core/async/clock.h"
#include "core/platform/desktop_notifications.h"
#include "core/storage/app_settings.h"
#include "feature/node/home_state.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <optional>

namespace qn {

// What the node tells the user on the desktop while the window may be closed: the X session ended,
// the session ended (signed out by the backend), a limit paused the node and it resumed, the job
// channel down for more than ten minutes and back again. One notice per change of state, each kind
// in a slot of its own (a new notice replaces the last of its kind), so a channel that comes and goes
// gives at most two: down once it stayed down ten minutes, and back. Each kind has the user's switch.
// Where no notification service runs, the tray's message (where there is a tray) serves instead.
// The headless node makes none of this.
class NodeNotifications final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::minutes kChannelDownAfter{10};

    struct Actions {
        std::function<void()> openWindow;
        std::function<void()> signInToX;
        std::function<void()> openActivity;
    };
    // The tray's message; false where there is no tray to show it.
    using Fallback = std::function<bool(const QString& summary, const QString& body)>;

    NodeNotifications(DesktopNotifications& desktop, AppSettings& settings, Actions actions, Fallback fallback, QObject* parent = nullptr);
    ~NodeNotifications() override;

    // The process's notifier, once made (none in the headless node).
    [[nodiscard]] static NodeNotifications* instance();

    // The node's state as the screens see it: each change that matters is told once.
    void follow(const HomeState& state);
    // The backend ended the session (a 401): the user is signed out.
    void signedOut();

    // What has been told, for tests: the slot of each notice in order.
    [[nodiscard]] const QStringList& told() const { return m_told; }

private:
    void tell(AppSettings::Notice kind, const QString& slot, const DesktopNotifications::Notice& notice);
    void tellChannelDown();
    void onAction(const QString& slot, const QString& action);

    DesktopNotifications& m_desktop;
    AppSettings& m_settings;
    Actions m_actions;
    Fallback m_fallback;
    HomeState m_last;
    TimerHandle m_downTimer;
    bool m_downTold = false;
    bool m_signedOutTold = false;
    std::optional<QString> m_downReason;
    QStringList m_told;
};

} // namespace qn
