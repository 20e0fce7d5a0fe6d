#include "core/storage/app_settings.h"

#include <QStandardPaths>

#include <algorithm>

namespace qn {

AppSettings::AppSettings(const QString& path)
    : m_settings(std::make_unique<QSettings>(path, QSettings::IniFormat))
{
}

QString AppSettings::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/quenlonetwork/settings.ini");
}

bool AppSettings::value(const char* key, bool fallback) const
{
    return m_settings->value(QString::fromLatin1(key), fallback).toBool();
}

void AppSettings::set(const char* key, bool value)
{
    m_settings->setValue(QString::fromLatin1(key), value);
    m_settings->sync();
}

bool AppSettings::keepRunningInTray() const { return value("window/keepRunningInTray", false); }
void AppSettings::setKeepRunningInTray(bool on) { set("window/keepRunningInTray", on); }
bool AppSettings::rememberOn() const { return value("node/rememberOn", true); }
void AppSettings::setRememberOn(bool on) { set("node/rememberOn", on); }
bool AppSettings::lastOn() const { return value("node/lastOn", false); }
void AppSettings::setLastOn(bool on) { set("node/lastOn", on); }
namespace {

const char* noticeKey(AppSettings::Notice kind)
{
    switch (kind) {
    case AppSettings::Notice::xSession:
        return "notifications/xSession";
    case AppSettings::Notice::signedOut:
        return "notifications/signedOut";
    case AppSettings::Notice::limits:
        return "notifications/limits";
    case AppSettings::Notice::channel:
        break;
    }
    return "notifications/channel";
}

} // namespace

bool AppSettings::notifies(Notice kind) const { return value(noticeKey(kind), value("notifications/desktop", true)); }
void AppSettings::setNotifies(Notice kind, bool on) { set(noticeKey(kind), on); }

bool AppSettings::pauseOnBattery() const { return value("limits/pauseOnBattery", false); }
void AppSettings::setPauseOnBattery(bool on) { set("limits/pauseOnBattery", on); }
bool AppSettings::pauseOnMetered() const { return value("limits/pauseOnMetered", false); }
void AppSettings::setPauseOnMetered(bool on) { set("limits/pauseOnMetered", on); }

int AppSettings::maxJobWindows() const
{
    // A value edited by hand out of range (or not a number) gives the default.
    bool ok = false;
    const int windows = m_settings->value(QStringLiteral("limits/maxJobWindows"), kDefaultJobWindows).toInt(&ok);
    return ok && windows >= kAutomaticJobWindows && windows <= kMaxJobWindows ? windows : kDefaultJobWindows;
}

void AppSettings::setMaxJobWindows(int windows)
{
    m_settings->setValue(QStringLiteral("limits/maxJobWindows"), std::clamp(windows, kAutomaticJobWindows, kMaxJobWindows));
    m_settings->sync();
}

std::expected<ProxySettings, QString> AppSettings::proxy() const
{
    ProxySettings proxy;
    const QString mode = m_settings->value(QStringLiteral("proxy/mode"), ProxySettings::modeKey(ProxyMode::system)).toString().trimmed();
    const std::optional<ProxyMode> known = ProxySettings::modeFromKey(mode);
    if (!known)
        return std::unexpected(QStringLiteral("the settings file names an unknown proxy mode \"%1\" (system, none, http or socks5)").arg(mode));
    proxy.mode = *known;
    proxy.host = m_settings->value(QStringLiteral("proxy/host")).toString().trimmed();
    const QVariant port = m_settings->value(QStringLiteral("proxy/port"), 0);
    bool ok = false;
    proxy.port = port.toInt(&ok);
    if (!ok)
        return std::unexpected(QStringLiteral("the settings file's proxy port \"%1\" is not a number").arg(port.toString()));
    proxy.user = m_settings->value(QStringLiteral("proxy/user")).toString();
    return proxy;
}

void AppSettings::setProxy(const ProxySettings& proxy)
{
    m_settings->setValue(QStringLiteral("proxy/mode"), ProxySettings::modeKey(proxy.mode));
    m_settings->setValue(QStringLiteral("proxy/host"), proxy.host.trimmed());
    m_settings->setValue(QStringLiteral("proxy/port"), proxy.port);
    m_settings->setValue(QStringLiteral("proxy/user"), proxy.user);
    m_settings->remove(QStringLiteral("proxy/password")); // never kept here, not even from a hand edit
    m_settings->sync();
}

bool AppSettings::signOutPending() const { return value("session/signOutPending", false); }
void AppSettings::setSignOutPending(bool pending) { set("session/signOutPending", pending); }

} // namespace qn
