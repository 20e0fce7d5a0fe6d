/*
 * Adds the X account record to a secure store that otherwise takes and returns plain strings. The
 * account is one JSON text under a single key, and nothing is cached, so each read goes to the
 * store.
 */
#include "feature/app/data/auth_local_data_source.h"

#include "core/storage/secure_storage.h"
#include "core/storage/storage_keys.h"

#include <stdexcept>

namespace qn {

AuthLocalDataSource::AuthLocalDataSource(SecureStorage& storage)
    : m_storage(storage)
{
}

QCoro::Task<std::optional<QString>> AuthLocalDataSource::readSecureData(QString key)
{
    co_return co_await m_storage.read(std::move(key));
}

QCoro::Task<> AuthLocalDataSource::writeValue(QString key, QString value)
{
    co_await m_storage.write(std::move(key), std::move(value));
}

QCoro::Task<> AuthLocalDataSource::deleteAll() { co_await m_storage.deleteAll(); }

QCoro::Task<std::optional<TwitterEntity>> AuthLocalDataSource::getTwitterSession()
{
    const std::optional<QString> text = co_await m_storage.read(StorageKeys::twitterSession);
    // A missing entry is an ordinary "no account", unlike damaged text, which throws below.
    if (!text)
        co_return std::nullopt;
    const QByteArray utf8 = text->toUtf8();
    // With the last argument false the parser reports bad text as a discarded value instead of
    // throwing its own exception type.
    const auto json = nlohmann::ordered_json::parse(utf8.constBegin(), utf8.constEnd(), nullptr, false);
    if (json.is_discarded())
        throw std::invalid_argument("TwitterEntity: the stored session is not JSON");
    co_return TwitterEntity::fromJson(json);
}

QCoro::Task<> AuthLocalDataSource::setTwitterSession(TwitterEntity record)
{
    co_await m_storage.write(StorageKeys::twitterSession, QString::fromStdString(record.toJson().dump()));
}

QCoro::Task<> AuthLocalDataSource::eraseSession() { co_await m_storage.eraseSession(); }

} // namespace qn
