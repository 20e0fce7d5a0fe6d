#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>
#include <stdexcept>

namespace qn {

// The two ways an entry is kept. On macOS they pick the keychain item's accessibility and
// synchronisation; the Secret Service knows no such attributes, so on Linux both reach the same
// collection under the same store name.
enum class StoreOptions {
    session,  // readable after the first unlock, this device only, synchronisable flag set
    defaults, // readable while unlocked
};

class SecureStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The platform's secure key-value store (the system keychain). Failures throw SecureStoreError;
// nothing falls back to a plain file.
class SecureKeyValueStore {
public:
    virtual ~SecureKeyValueStore() = default;

    // The value, or none when the key is absent.
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> read(QString key, StoreOptions options) = 0;
    [[nodiscard]] virtual QCoro::Task<> write(QString key, QString value, StoreOptions options) = 0;
    // Removing an absent key is not an error.
    [[nodiscard]] virtual QCoro::Task<> remove(QString key, StoreOptions options) = 0;
};

} // namespace qn
