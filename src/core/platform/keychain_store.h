#pragma once

#include "core/platform/secure_key_value_store.h"

#include <chrono>

namespace qn {

// The system keychain through qtkeychain (Secret Service on Linux, Keychain on macOS).
// Each access is limited in time: a keychain that waits on an unlock prompt nobody sees fails with
// SecureStoreError after `limit` instead of hanging.
class KeychainStore final : public SecureKeyValueStore {
public:
    static constexpr auto kDefaultLimit = std::chrono::seconds(5);

    explicit KeychainStore(QString storeName = QStringLiteral("QuenloNetwork"),
                           std::chrono::milliseconds limit = kDefaultLimit);

    [[nodiscard]] QCoro::Task<std::optional<QString>> read(QString key, StoreOptions options) override;
    [[nodiscard]] QCoro::Task<> write(QString key, QString value, StoreOptions options) override;
    [[nodiscard]] QCoro::Task<> remove(QString key, StoreOptions options) override;

private:
    QString m_storeName;
    std::chrono::milliseconds m_limit;
};

} // namespace qn
