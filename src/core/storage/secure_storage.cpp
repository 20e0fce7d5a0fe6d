#include "core/storage/secure_storage.h"

#include "core/storage/storage_keys.h"

namespace qn {

SecureStorage::SecureStorage(std::shared_ptr<SecureKeyValueStore> store)
    : m_store(std::move(store))
{
}

QCoro::Task<std::optional<QString>> SecureStorage::read(QString key)
{
    co_return co_await m_store->read(std::move(key), StoreOptions::session);
}

std::function<QCoro::Task<std::optional<QString>>()> SecureStorage::reader(QString key)
{
    return [this, key = std::move(key)] { return read(key); };
}

QCoro::Task<> SecureStorage::write(QString key, QString value)
{
    co_await m_store->write(std::move(key), std::move(value), StoreOptions::session);
}

QCoro::Task<> SecureStorage::deleteAll()
{
    for (const QString& key : StorageKeys::sessionKeys)
        co_await m_store->remove(key, StoreOptions::session);
}

QCoro::Task<> SecureStorage::eraseSession()
{
    for (const QString& key : StorageKeys::signOutKeys)
        co_await m_store->remove(key, StoreOptions::session);
}

QCoro::Task<bool> SecureStorage::readSwitch(SecureKeyValueStore& store, QString key)
{
    const std::optional<QString> value = co_await store.read(std::move(key), StoreOptions::defaults);
    co_return value == QStringLiteral("true");
}

QCoro::Task<> SecureStorage::writeSwitch(SecureKeyValueStore& store, QString key, bool value)
{
    QString text = value ? QStringLiteral("true") : QStringLiteral("false"); // outside the co_await (GCC 12)
    co_await store.write(std::move(key), std::move(text), StoreOptions::defaults);
}

} // namespace qn
