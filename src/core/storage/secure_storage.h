#pragma once

#include "core/platform/secure_key_value_store.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace qn {

// The session's entries in the secure store, all with the session options. Catches nothing:
// a failing keychain fails the caller with SecureStoreError.
class SecureStorage {
public:
    explicit SecureStorage(std::shared_ptr<SecureKeyValueStore> store);

    [[nodiscard]] QCoro::Task<std::optional<QString>> read(QString key);
    // What reads one entry, for a floor below this one that must not know the store (the HTTP
    // client's reader of the signed-in principal). The store outlives it.
    [[nodiscard]] std::function<QCoro::Task<std::optional<QString>>()> reader(QString key);
    [[nodiscard]] QCoro::Task<> write(QString key, QString value);
    // Removes every session entry. The store cannot list its entries, so this removes each key the
    // application keeps with the session options; the developer switches stay.
    [[nodiscard]] QCoro::Task<> deleteAll();
    // Removes the entries of the signed-in session and nothing else (the device's saved key pair stays).
    [[nodiscard]] QCoro::Task<> eraseSession();

    // A "true"/"false" switch read directly with the default options; anything but "true" is false.
    [[nodiscard]] static QCoro::Task<bool> readSwitch(SecureKeyValueStore& store, QString key);
    [[nodiscard]] static QCoro::Task<> writeSwitch(SecureKeyValueStore& store, QString key, bool value);

    [[nodiscard]] SecureKeyValueStore& store() const { return *m_store; }

private:
    std::shared_ptr<SecureKeyValueStore> m_store;
};

} // namespace qn
