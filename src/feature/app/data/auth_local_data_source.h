#pragma once

#include "feature/app/data/twitter_entity.h"

#include <QCoroTask>

#include <optional>

namespace qn {

class SecureStorage;

// Typed access to the session entries of the secure store.
class AuthLocalDataSource {
public:
    explicit AuthLocalDataSource(SecureStorage& storage);

    [[nodiscard]] QCoro::Task<std::optional<QString>> readSecureData(QString key);
    [[nodiscard]] QCoro::Task<> writeValue(QString key, QString value);
    [[nodiscard]] QCoro::Task<> deleteAll();

    // The stored X account, or none. Throws when the stored text is not a valid record.
    [[nodiscard]] QCoro::Task<std::optional<TwitterEntity>> getTwitterSession();
    [[nodiscard]] QCoro::Task<> setTwitterSession(TwitterEntity record);

    // Sign-out: erases the session's entries. The device's saved key pair is never touched (it is
    // not read and written back: a failure or a second sign-out in between could lose it).
    [[nodiscard]] QCoro::Task<> eraseSession();

private:
    SecureStorage& m_storage;
};

} // namespace qn
