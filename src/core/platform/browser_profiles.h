#pragma once

#include "core/network/address_policy.h"

#include <QByteArrayList>
#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>

class QWebEngineProfile;

namespace qn {

// The browser profiles that keep their data on disk, one per data folder in the process (the
// engine cannot run two on one folder). The profile of the application's browser data folder holds
// the user's X web session: the X login sheet signs in there, and the jobs on X's pages read X with
// it. Holders share a profile; it ends when the last one lets go. Every request of its pages is
// checked against the policy, and it refuses downloads.
class BrowserProfiles final : public QObject {
    Q_OBJECT
public:
    static BrowserProfiles& instance();

    // The profile keeping its data in `folder`, made at the first call (after finishing an erase
    // of the folder that an earlier run left undone). Throws BrowserDataErasing while the folder's
    // live profile is being erased.
    [[nodiscard]] std::shared_ptr<QWebEngineProfile> kept(const QString& folder);

    // Erases what the profile of `folder` kept: its cookies and cache in the engine at once, and
    // the folder (cookies, local storage, cache) once its holders have let go of the profile, which
    // `retiring` asks them to do. True when the folder is gone within `limit`; otherwise it goes
    // before the next profile of the folder is made.
    QCoro::Task<bool> erase(QString folder, std::chrono::milliseconds limit);

    // The engine keeps state in memory for every page a profile has shown, for as long as the
    // profile lives, so a profile that serves jobs for weeks only grows. Ends the profile of
    // `folder` now, so that the next one starts afresh from the folder's files (cookies, storage and
    // cache stay there): when `share` and the pin of handed-over cookies are its only holders, both
    // let go of it and true is answered; while anything else holds it (an open window, the X login
    // sheet), nothing changes. The next profile of the folder waits for `closed`.
    bool renew(const QString& folder, std::shared_ptr<QWebEngineProfile>& share);
    // Waits until the engine has closed the files of the folder's last profile (its storage
    // threads close them a moment after the profile ended), at most `limit`: a profile made while
    // they are open would find its cookie and storage databases locked. At once when none ended.
    QCoro::Task<> closed(QString folder, std::chrono::milliseconds limit = kCloseLimit);

    // Puts the cookies of `raw` (full raw forms, as sessionCookies::read gives them) for `origin`'s host and its subdomains into the
    // profile of `folder`; cookies of other hosts and unreadable ones are left out. How many it took.
    QCoro::Task<int> addSessionCookies(QString folder, QUrl origin, QByteArrayList raw);

    // Lets go of the profiles pinned by handed-over cookies: each ends once its pages have gone.
    void unpinAll() { m_pinned.clear(); }

    // The policy the requests of the profiles' pages are checked against (the build's own unless
    // set; tests whose stand-in services listen on this machine widen it).
    void setPolicy(AddressPolicy policy) { m_policy = std::move(policy); }
    [[nodiscard]] const AddressPolicy& policy() const { return m_policy; }

signals:
    // Holders of the profile of `folder` let go of it: its data is being erased.
    void retiring(const QString& folder);

private:
    BrowserProfiles();
    void ended(const QString& folder);
    void removeWhenClosed(const QString& folder, int attempts);

    // Whether this process has a file in `folder` open.
    [[nodiscard]] static bool filesOpen(const QString& folder);

    static constexpr std::chrono::milliseconds kCloseLimit{10000};
    static constexpr int kRemovalAttempts = 30;
    static constexpr std::chrono::milliseconds kCookieLimit{10000};
    static constexpr std::chrono::milliseconds kRemovalPause{100};

    AddressPolicy m_policy; // the profiles' interceptors refer to it: it is only ever assigned
    QHash<QString, std::weak_ptr<QWebEngineProfile>> m_profiles;
    QSet<QString> m_erasing; // folders whose files go when their profile ends
    QHash<QString, std::shared_ptr<QWebEngineProfile>> m_pinned; // holding restored sessions
    QSet<QString> m_closing; // folders whose profile ended and whose files may still be open
};

} // namespace qn
