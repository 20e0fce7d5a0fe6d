#pragma once

#include <QString>

namespace qn {

// Starting the application when the user logs in (hidden to the tray, with --background).
class StartAtLogin {
public:
    virtual ~StartAtLogin() = default;
    [[nodiscard]] virtual bool isEnabled() const = 0;
    // Returns whether the change took effect.
    virtual bool setEnabled(bool enabled) = 0;
};

// The freedesktop way: a desktop entry in the user's autostart folder.
class XdgAutostart final : public StartAtLogin {
public:
    // `program`: the launcher to start; `appId`: the entry's file name (without ".desktop").
    XdgAutostart(QString program, QString appId);

    [[nodiscard]] bool isEnabled() const override;
    bool setEnabled(bool enabled) override;
    [[nodiscard]] QString entryPath() const;

private:
    QString m_program;
    QString m_appId;
};

#ifdef Q_OS_MACOS
// The macOS way: a launch agent of the user that starts the bundle's launcher at login.
class LaunchAgentLoginItem final : public StartAtLogin {
public:
    LaunchAgentLoginItem(QString program, QString appId);
    [[nodiscard]] bool isEnabled() const override;
    bool setEnabled(bool enabled) override;

private:
    [[nodiscard]] QString plistPath() const;
    QString m_program;
    QString m_appId;
};
#endif

} // namespace qn
