#pragma once

#include <QString>

#include <optional>

namespace qn {

// How the node reaches the outside: the desktop's (or the environment's) proxy, none, or a proxy
// the user names.
enum class ProxyMode { system, none, http, socks5 };

// The user's proxy setting. Everything but the password is kept in the settings file; the
// password lives in the secure store only and is joined here in memory.
struct ProxySettings {
    ProxyMode mode = ProxyMode::system;
    QString host;
    int port = 0;
    QString user;
    QString password;

    [[nodiscard]] bool isManual() const { return mode == ProxyMode::http || mode == ProxyMode::socks5; }
    // Why a manual setting cannot be used, as a source text of the "Proxy" context; none when it can.
    [[nodiscard]] std::optional<const char*> problem() const;

    // "system", "none", "http", "socks5" (the settings file's words).
    [[nodiscard]] static QString modeKey(ProxyMode mode);
    [[nodiscard]] static std::optional<ProxyMode> modeFromKey(const QString& key);

    bool operator==(const ProxySettings&) const = default;
};

} // namespace qn
