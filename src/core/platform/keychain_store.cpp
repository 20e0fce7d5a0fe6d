#include "core/platform/keychain_store.h"

#include "core/async/timeout.h"

#include <QCoroSignal>

#include <qt6keychain/keychain.h>

namespace qn {

namespace {

template <typename Job>
Job* makeJob(const QString& storeName, const QString& key)
{
    auto* job = new Job(storeName);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

std::string failure(const char* what, const QString& key, const QKeychain::Job& job)
{
    return std::string("Keychain ") + what + " of \"" + key.toStdString() + "\" failed: " + job.errorString().toStdString();
}

QCoro::Task<std::optional<QString>> readEntry(QString storeName, QString key)
{
    auto* job = makeJob<QKeychain::ReadPasswordJob>(storeName, key);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError)
        throw SecureStoreError(failure("read", key, *job));
    co_return job->textData();
}

QCoro::Task<> writeEntry(QString storeName, QString key, QString value)
{
    auto* job = makeJob<QKeychain::WritePasswordJob>(storeName, key);
    job->setTextData(value);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    if (job->error() != QKeychain::NoError)
        throw SecureStoreError(failure("write", key, *job));
}

QCoro::Task<> removeEntry(QString storeName, QString key)
{
    auto* job = makeJob<QKeychain::DeletePasswordJob>(storeName, key);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        throw SecureStoreError(failure("delete", key, *job));
}

// A time-out becomes a store error like any other.
template <typename T>
QCoro::Task<T> limited(QCoro::Task<T> task, std::chrono::milliseconds limit, const QString& key)
{
    try {
        co_return co_await withTimeout(std::move(task), limit, std::string());
    } catch (const TimeoutError&) {
        throw SecureStoreError("Keychain did not answer for \"" + key.toStdString() + "\" within "
                               + std::to_string(limit.count()) + " ms (locked, or waiting for an unlock prompt)");
    }
}

} // namespace

KeychainStore::KeychainStore(QString storeName, std::chrono::milliseconds limit)
    : m_storeName(std::move(storeName))
    , m_limit(limit)
{
}

QCoro::Task<std::optional<QString>> KeychainStore::read(QString key, StoreOptions)
{
    co_return co_await limited(readEntry(m_storeName, key), m_limit, key);
}

QCoro::Task<> KeychainStore::write(QString key, QString value, StoreOptions)
{
    co_await limited(writeEntry(m_storeName, key, std::move(value)), m_limit, key);
}

QCoro::Task<> KeychainStore::remove(QString key, StoreOptions)
{
    co_await limited(removeEntry(m_storeName, key), m_limit, key);
}

} // namespace qn
