#include "core/platform/browser_profiles.h"

#include "core/async/clock.h"
#include "core/log/log.h"
#include "core/platform/web_engine.h"
#include "core/platform/session_cookies.h"
#include "core/platform/web_sandbox.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QNetworkCookie>
#include <QSet>
#include <QTimer>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>

namespace qn {

namespace {

using namespace std::chrono_literals;

QString identity(const QNetworkCookie& cookie)
{
    return QString::fromUtf8(cookie.name()) + QLatin1Char('\n') + cookie.domain().toLower() + QLatin1Char('\n') + cookie.path();
}

// A page of the profile: the engine's cookie store answers once the profile has its network side,
// which the first page makes.
std::unique_ptr<QWebEnginePage> wakeCookieStore(QWebEngineProfile& profile)
{
    auto page = std::make_unique<QWebEnginePage>(&profile);
    page->load(QUrl(QStringLiteral("about:blank")));
    return page;
}

} // namespace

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
        // Being erased (a sign-out), it is never taken back into use: the erase would wait in vain
        // for it to end, and the folder's mark would then take the next account's session with it.
        if (m_erasing.contains(folder))
            throw BrowserDataErasing("the browser data of the last signed-in account is still being erased");
        return existing;
    }
    if (m_closing.contains(folder) && filesOpen(folder))
        Log::warning(QStringLiteral("A browser profile is made while the engine still closes the files of the last one"));
    m_closing.remove(folder);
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
    m_closing.insert(folder);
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

bool BrowserProfiles::renew(const QString& folder, std::shared_ptr<QWebEngineProfile>& share)
{
    const std::shared_ptr<QWebEngineProfile> live = m_profiles.value(folder).lock();
    if (!live || live != share)
        return false;
    // Held here (`live`), by `share`, and perhaps by the pin: anyone else still uses it.
    const bool pinned = m_pinned.value(folder) == live;
    if (live.use_count() != (pinned ? 3 : 2))
        return false;
    m_pinned.remove(folder);
    share.reset();
    return true; // it ends with `live`, here
}

bool BrowserProfiles::filesOpen(const QString& folder)
{
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty())
        return false;
    const QString inside = root + QLatin1Char('/');
    QDirIterator descriptors(QStringLiteral("/proc/self/fd"), QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    while (descriptors.hasNext()) {
        const QString target = QFile::symLinkTarget(descriptors.next());
        if (target == root || target.startsWith(inside))
            return true;
    }
    return false;
}

QCoro::Task<> BrowserProfiles::closed(QString folder, std::chrono::milliseconds limit)
{
    if (!m_closing.contains(folder))
        co_return;
    if (!QFileInfo::exists(QStringLiteral("/proc/self/fd"))) {
        // No way to see this process's open files here: the engine is given a moment.
        co_await Clock::current().sleep(kRemovalPause * 10);
    } else {
        const qint64 deadline = Clock::current().steadyMs() + limit.count();
        while (filesOpen(folder) && m_closing.contains(folder) && !m_profiles.contains(folder)) {
            if (Clock::current().steadyMs() >= deadline) {
                Log::warning(QStringLiteral("The engine has not closed the files of the last browser profile; the next one opens them anyway"));
                break;
            }
            co_await Clock::current().sleep(kRemovalPause / 2);
        }
    }
    m_closing.remove(folder);
}

QCoro::Task<int> BrowserProfiles::addSessionCookies(QString folder, QUrl origin, QByteArrayList raw)
{
    const std::shared_ptr<QWebEngineProfile> profile = kept(folder);
    QSet<QString> awaited;
    const QMetaObject::Connection watch = connect(profile->cookieStore(), &QWebEngineCookieStore::cookieAdded, this,
                                                  [&awaited](const QNetworkCookie& cookie) { awaited.remove(identity(cookie)); });
    const std::unique_ptr<QWebEnginePage> page = wakeCookieStore(*profile);
    int taken = 0;
    for (const QByteArray& line : raw) {
        for (const QNetworkCookie& cookie : QNetworkCookie::parseCookies(line)) {
            if (cookie.domain().isEmpty() || !sessionCookies::onHost(cookie, origin))
                continue;
            // A cookie of one host (its domain without the leading dot) is set as that host's own.
            QString host = cookie.domain();
            QNetworkCookie toSet = cookie;
            if (host.startsWith(QLatin1Char('.')))
                host.remove(0, 1);
            else
                toSet.setDomain(QString());
            QUrl at = origin;
            at.setHost(host);
            at.setPath(QStringLiteral("/"));
            awaited.insert(identity(cookie));
            profile->cookieStore()->setCookie(toSet, at);
            ++taken;
        }
    }
    // Taken once the engine has them (it says so for each).
    const qint64 start = Clock::current().steadyMs();
    while (!awaited.isEmpty() && Clock::current().steadyMs() - start < kCookieLimit.count())
        co_await Clock::current().sleep(50ms);
    disconnect(watch);
    if (!awaited.isEmpty())
        Log::warning(QStringLiteral("%1 of %2 cookies of the X web session were not taken by the browser").arg(awaited.size()).arg(taken));
    // The profile stays while the process runs (or until an erase): a profile of the folder made
    // again at once would meet the files of this one still open.
    m_pinned.insert(folder, profile);
    co_return taken - static_cast<int>(awaited.size());
}

QCoro::Task<bool> BrowserProfiles::erase(QString folder, std::chrono::milliseconds limit)
{
    m_pinned.remove(folder);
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
