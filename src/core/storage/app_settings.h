#pragma once

#include "core/network/proxy_settings.h"

#include <QSettings>
#include <QString>

#include <expected>
#include <memory>

namespace qn {

// The application's own preferences (not secrets): an INI file in the user's configuration folder.
class AppSettings {
public:
    // `path`: the INI file; the user's configuration folder's "quenlonetwork/settings.ini" by default.
    explicit AppSettings(const QString& path = defaultPath());

    [[nodiscard]] static QString defaultPath();

    // Closing the window hides it to the tray and the node keeps running (off by default).
    [[nodiscard]] bool keepRunningInTray() const;
    void setKeepRunningInTray(bool on);
    // The node is switched on again at start when the user left it on (on by default).
    [[nodiscard]] bool rememberOn() const;
    void setRememberOn(bool on);
    // Whether the user left the node on.
    [[nodiscard]] bool lastOn() const;
    void setLastOn(bool on);
    // Which desktop notifications the user wants, each on by default (off where an earlier version
    // was told to show no desktop notifications).
    enum class Notice { xSession, signedOut, limits, channel };
    [[nodiscard]] bool notifies(Notice kind) const;
    void setNotifies(Notice kind, bool on);

    // The user's limits: pause the node while on battery power, or on a metered connection (both
    // off by default), and at most this many job windows at once (1 to kMaxJobWindows; by default
    // kAutomaticJobWindows: as many as the machine's cores and memory take, see JobWindowBudget).
    [[nodiscard]] bool pauseOnBattery() const;
    void setPauseOnBattery(bool on);
    [[nodiscard]] bool pauseOnMetered() const;
    void setPauseOnMetered(bool on);
    static constexpr int kAutomaticJobWindows = 0;
    static constexpr int kDefaultJobWindows = kAutomaticJobWindows;
    static constexpr int kMaxJobWindows = 8;
    [[nodiscard]] int maxJobWindows() const;
    void setMaxJobWindows(int windows);

    // The proxy setting without its password (which the secure store keeps): the system setting
    // by default; a file edited by hand that names an unknown mode or a port that is no number
    // gives the reason instead.
    [[nodiscard]] std::expected<ProxySettings, QString> proxy() const;
    // Stores the mode, host, port and user; never the password.
    void setProxy(const ProxySettings& proxy);

    // A sign-out whose erasing of the session failed: finished at the next start, before any
    // session is restored.
    [[nodiscard]] bool signOutPending() const;
    void setSignOutPending(bool pending);

    [[nodiscard]] QString path() const { return m_settings->fileName(); }

private:
    [[nodiscard]] bool value(const char* key, bool fallback) const;
    void set(const char* key, bool value);

    std::unique_ptr<QSettings> m_settings;
};

} // namespace qn
