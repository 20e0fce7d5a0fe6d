/*
 * Keeps the proxy setting split between the settings file and the secure store, and puts the
 * combined result in force through ProxyConfig. Loading applies a pending plan whenever the
 * password has yet to be read, then replaces it with the full plan or with one that carries the
 * failure. Saving goes the other way: secure store first, then the file, then the plan in force.
 * Loads are counted process-wide so that others can wait for them; saves are not counted.
 */
#include "core/storage/proxy_store.h"

#include "core/async/waiters.h"
#include "core/log/log.h"
#include "core/network/proxy_config.h"
#include "core/platform/secure_key_value_store.h"
#include "core/storage/app_settings.h"
#include "core/storage/storage_keys.h"

#include <QCoreApplication>

namespace qn {

namespace {

int& loading()
{
    static int count = 0;
    return count;
}

Waiters& loadWaiters()
{
    static Waiters waiters;
    return waiters;
}

// Counts a load while it runs; the last one to end wakes those waiting.
struct LoadScope {
    // With two loads running, the first to end takes the count from 2 to 1 and wakes nobody; the
    // second takes it to 0 and resumes all waiters.
    LoadScope() { ++loading(); }
    ~LoadScope()
    {
        if (--loading() == 0)
            loadWaiters().resumeAll();
    }
};

} // namespace

QCoro::Task<> ProxyStore::loaded()
{
    // Checked again after each wakeup, as another load may have begun before this coroutine
    // resumed.
    while (loading() > 0)
        co_await loadWaiters().wait();
}

QCoro::Task<> ProxyStore::load(AppSettings& settings, SecureKeyValueStore& store)
{
    // Stands before any return or suspension, so every way out of the load, an exception included,
    // lowers the count.
    const LoadScope scope;
    const std::expected<ProxySettings, QString> stored = settings.proxy();
    if (!stored) {
        Log::warning(QStringLiteral("Proxy: ") + stored.error() + QStringLiteral("; no connection is made until the setting is mended"));
        ProxySettings broken;
        broken.mode = ProxyMode::http;
        ProxyConfig::current().apply(ProxyPlan::pending(broken, stored.error()));
        co_return;
    }
    ProxySettings proxy = *stored;
    // Without a login there is no password to fetch, so the plan is final and the secure store is
    // not touched.
    if (!proxy.isManual() || proxy.user.isEmpty()) {
        ProxyConfig::current().apply(ProxyPlan(proxy));
        co_return;
    }
    // In force before the read suspends: connections attempted meanwhile meet a pending plan, not
    // the previous one.
    ProxyConfig::current().apply(ProxyPlan::pending(proxy, QStringLiteral("the proxy's password is being read from the keychain")));
    std::optional<QString> read;
    QString failure;
    try {
        read = co_await store.read(StorageKeys::proxyPassword, StoreOptions::defaults);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    // A setting saved meanwhile wins over this late answer.
    if (ProxyConfig::current().plan()->settings() != proxy)
        co_return;
    if (!failure.isEmpty()) {
        Log::warning(QStringLiteral("Proxy: the password cannot be read from the keychain: ") + failure);
        ProxyConfig::current().apply(ProxyPlan::pending(proxy, QStringLiteral("the proxy's password cannot be read from the keychain: ") + failure));
        co_return;
    }
    // Filled in only after the comparison above, because the pending plan was made without a
    // password and would no longer match. A missing entry counts as an empty password, not as a
    // failure.
    proxy.password = read.value_or(QString());
    ProxyConfig::current().apply(ProxyPlan(proxy));
}

QCoro::Task<std::expected<void, QString>> ProxyStore::save(ProxySettings proxy, AppSettings& settings, SecureKeyValueStore& store)
{
    if (const auto problem = proxy.problem())
        co_return std::unexpected(QCoreApplication::translate("Proxy", *problem));
    // Leaves no host or login of a former manual proxy behind in the file or the plan.
    if (!proxy.isManual()) {
        proxy.host.clear();
        proxy.port = 0;
        proxy.user.clear();
        proxy.password.clear();
    }
    QString failure;
    try {
        // The secure store goes first because it may fail: an exception here leaves both the file
        // and the plan in force as they were. Without a login, the password of an earlier one is
        // removed.
        if (proxy.isManual() && !proxy.user.isEmpty())
            co_await store.write(StorageKeys::proxyPassword, proxy.password, StoreOptions::defaults);
        else
            co_await store.remove(StorageKeys::proxyPassword, StoreOptions::defaults);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!failure.isEmpty()) {
        Log::warning(QStringLiteral("Proxy: the password cannot be kept in the keychain: ") + failure);
        co_return std::unexpected(QCoreApplication::translate("Proxy", "The password could not be kept in the keychain. Nothing was changed."));
    }
    // The file takes everything but the password; the plan below is built from the same value with
    // the password still in it.
    settings.setProxy(proxy);
    ProxyConfig::current().apply(ProxyPlan(proxy));
    Log::info(QStringLiteral("Proxy: ") + ProxyConfig::current().plan()->describeForLog());
    co_return std::expected<void, QString>();
}

} // namespace qn
