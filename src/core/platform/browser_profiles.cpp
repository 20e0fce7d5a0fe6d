#include "core/platform/browser_profiles.h"

#include "core/async/clock.h"
#include "core/logger/log.h"
#include "core/platform/web_engine.h"
#include "core/platform/web_sandbox.h"

#include <QDir>
#include <QFile>
#include <QTimer>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

namespace qn {

BrowserProfiles& BrowserProfiles::instance()
{
    static BrowserProfiles* profiles = new BrowserProfiles; // outlives every holder, at exit too
    return *profiles;
}

BrowserProfiles::BrowserProfiles()
    : m_policy(AddressPolicy::forXSession())
{
}

std::shared_ptr<QWebEngineProfile> BrowserProfiles::kept(const QString& folder)
{
    if (std::shared_ptr<QWebEngineProfile> existing = m_profiles.value(folder).lock()) {
        // Asked for again while being erased (its cookies and cache are gone already): it stays.
        m_erasing.remove(folder);
        return existing;
    }
    webEngine::finishErase(folder);
    // The data is the user's sign-in: only the user may read the folder.
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    auto* profile = new QWebEngineProfile(QDir(folder).dirName());
    profile->setPersistentStoragePath(folder);
    profile->setCachePath(QDir(folder).filePath(QStringLiteral("cache")));
    profile->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
    SandboxedPage::sandboxProfile(profile, m_policy);
    // Its pages are gone when the last holder lets go (holders delete theirs first).
    std::shared_ptr<QWebEngineProfile> shared(profile, [folder](QWebEngineProfile* ending) {
        delete ending;
        instance().ended(folder);
    });
    m_profiles.insert(folder, shared);
    return shared;
}

void BrowserProfiles::ended(const QString& folder)
{
    m_profiles.remove(folder);
    if (m_erasing.remove(folder))
        removeWhenClosed(folder, kRemovalAttempts);
}

void BrowserProfiles::removeWhenClosed(const QString& folder, int attempts)
{
    // The engine's storage threads close their files a moment after the profile has ended: a
    // removal that meets one still being written is tried again (the folder stays marked meanwhile).
    if (webEngine::removeBrowserFolder(folder) || attempts <= 1 || m_profiles.contains(folder))
        return;
    QTimer::singleShot(kRemovalPause, this, [this, folder, attempts] { removeWhenClosed(folder, attempts - 1); });
}

QCoro::Task<bool> BrowserProfiles::erase(QString folder, std::chrono::milliseconds limit)
{
    if (std::shared_ptr<QWebEngineProfile> live = m_profiles.value(folder).lock()) {
        // Gone from the engine at once: no page made from now on gets the session.
        live->cookieStore()->deleteAllCookies();
        live->clearHttpCache();
        live->clearAllVisitedLinks();
        m_erasing.insert(folder);
    }
    emit retiring(folder);
    const qint64 deadline = Clock::current().steadyMs() + limit.count();
    while (!m_profiles.value(folder).expired()) {
        if (Clock::current().steadyMs() >= deadline) {
            // The files go when the profile ends, or before the folder is next used, in the next run.
            webEngine::markForErase(folder);
            Log::info(QStringLiteral("The browser data is still in use; it is erased before its next use"));
            co_return false;
        }
        co_await Clock::current().sleep(kRemovalPause);
    }
    for (int attempt = 1; !webEngine::removeBrowserFolder(folder); ++attempt) {
        if (attempt >= kRemovalAttempts || m_profiles.contains(folder))
            co_return false; // marked: removed before the folder is next used
        co_await Clock::current().sleep(kRemovalPause);
    }
    co_return true;
}

} // namespace qn
