#pragma once

#include "core/platform/secure_key_value_store.h"
#include "gate.h"

#include <QMap>
#include <QStringList>

#include <coroutine>

namespace qn::test {

// In-memory secure store for unit tests. It can be told to fail every access, or to never answer.
class MemoryStore final : public SecureKeyValueStore {
public:
    enum class Mode { working, failing, silent };

    [[nodiscard]] QCoro::Task<std::optional<QString>> read(QString key, StoreOptions options) override
    {
        co_await gate();
        if (heldKeys.contains(key))
            co_await readsOfHeldKeys.pass();
        ++reads;
        const auto it = m_entries.find(slot(key, options));
        std::optional<QString> value;
        if (it != m_entries.end())
            value = *it;
        co_return value;
    }
    [[nodiscard]] QCoro::Task<> write(QString key, QString value, StoreOptions options) override
    {
        co_await gate();
        m_entries.insert(slot(key, options), value);
    }
    [[nodiscard]] QCoro::Task<> remove(QString key, StoreOptions options) override
    {
        co_await gate();
        if (heldKeys.contains(key))
            co_await readsOfHeldKeys.pass();
        m_entries.remove(slot(key, options));
    }

    // Direct access for arranging and checking, without the asynchronous interface.
    void set(const QString& key, const QString& value, StoreOptions options = StoreOptions::session) { m_entries.insert(slot(key, options), value); }
    [[nodiscard]] std::optional<QString> get(const QString& key, StoreOptions options = StoreOptions::session) const
    {
        const auto it = m_entries.find(slot(key, options));
        return it == m_entries.end() ? std::nullopt : std::optional<QString>(*it);
    }
    [[nodiscard]] int size() const { return static_cast<int>(m_entries.size()); }

    Mode mode = Mode::working;
    int reads = 0;
    // Reads and removals of these keys wait while the gate is closed (a keychain slow to answer).
    QStringList heldKeys;
    Gate readsOfHeldKeys;

private:
    struct Never {
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<>) const noexcept {}
        void await_resume() const noexcept {}
    };

    QCoro::Task<> gate()
    {
        if (mode == Mode::failing)
            throw SecureStoreError("Keychain unavailable (test)");
        if (mode == Mode::silent)
            co_await Never{};
    }

    // Both option sets reach one store, as with the Secret Service.
    static QString slot(const QString& key, StoreOptions) { return key; }

    QMap<QString, QString> m_entries;
};

} // namespace qn::test
