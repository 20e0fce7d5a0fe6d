#pragma once

#include "core/network/proxy.h"

#include <QCoroTask>
#include <QString>

#include <expected>

namespace qn {

class AppSettings;
class SecureKeyValueStore;

// The user's proxy setting as it is kept: mode, host, port and user in the settings file, the
// password in the secure store only (key "proxyPassword", default options).
class ProxyStore {
public:
    // Reads the setting and puts it in force. A manual proxy with a login is unusable until the
    // secure store gave its password (and stays so, with the reason, when it cannot): connections
    // wait or fail, none goes direct. A setting the file gets wrong is unusable with its reason.
    // (A headless node started with a session file finds the password in the file's entries.)
    static QCoro::Task<> load(AppSettings& settings, SecureKeyValueStore& store);
    // Completes once no load() is under way (at once when none is).
    static QCoro::Task<> loaded();
    // Checks `proxy` (a user's text of the "Proxy" context when it cannot be used), stores it and
    // puts it in force. Returns the failure to show: an invalid setting or a store that failed.
    static QCoro::Task<std::expected<void, QString>> save(ProxySettings proxy, AppSettings& settings, SecureKeyValueStore& store);
};

} // namespace qn
