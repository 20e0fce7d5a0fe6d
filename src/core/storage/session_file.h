#pragma once

#include "core/platform/secure_key_value_store.h"

#include <QMap>
#include <QString>

#include <expected>

namespace qn {

// A session kept in a file for machines without a Secret Service (a headless node on a server):
// the store's entries, encrypted with a key derived from a passphrase (scrypt, AES-256-GCM), in a
// file that only its owner may read (mode 0600). Nothing of the session stands in the file in clear.
class SessionFile {
public:
    // Entries by slot: "s:<key>" with the session options, "d:<key>" with the default options.
    using Entries = QMap<QString, QString>;

    // Writes `entries` to `path` (created or replaced with mode 0600, atomically: a new file renamed
    // over the old one, which a failure leaves as it was). Returns an error text on failure.
    [[nodiscard]] static std::expected<void, QString> write(const QString& path, const QString& passphrase, const Entries& entries);
    // Reads `path`: refuses a file another user owns or that others may read or write, a wrong
    // passphrase, and a file that is not a session file.
    [[nodiscard]] static std::expected<Entries, QString> read(const QString& path, const QString& passphrase);
    // The refusal for a file's kind (a symbolic link, not a regular file), owner and mode, if any.
    [[nodiscard]] static std::optional<QString> checkAccess(const QString& path);
    // The same for the file open as `fd`.
    [[nodiscard]] static std::optional<QString> checkOpen(int fd, const QString& path);

    [[nodiscard]] static QString slot(const QString& key, StoreOptions options);
};

// The secure store of a headless node started with a session file: the file's entries in memory.
// Changes stay in memory (the file is the user's export and is not rewritten).
class SessionFileStore final : public SecureKeyValueStore {
public:
    explicit SessionFileStore(SessionFile::Entries entries);

    [[nodiscard]] QCoro::Task<std::optional<QString>> read(QString key, StoreOptions options) override;
    [[nodiscard]] QCoro::Task<> write(QString key, QString value, StoreOptions options) override;
    [[nodiscard]] QCoro::Task<> remove(QString key, StoreOptions options) override;

private:
    SessionFile::Entries m_entries;
};

} // namespace qn
