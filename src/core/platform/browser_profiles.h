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
    // of the folder that an earlier run left undone).
    [[nodiscard]] std::shared_ptr<QWebEngineProfile> kept(const QString& folder);

    // Erases what the profile of `folder` kept: its cookies and cache in the engine at once, and
    // the folder (cookies, local storage, cache) once its holders have let go of the profile, which
    // `retiring` asks them to do. True when the folder is gone within `limit`; otherwise it goes
    // before the next profile of the folder is made.
    QCoro::Task<bool> erase(QString folder, std::chrono::milliseconds limit);

    // The cookies the browser data in `folder` holds for `origin`'s host and its subdomains, in
    // their full raw form, as last written to disk (the engine writes its cookies within half a
    // minute of a change, and when its profile ends).
    [[nodiscard]] static QByteArrayList sessionCookies(const QString& folder, const QUrl& origin);
    // Puts the cookies of `raw` (full raw forms) for `origin`'s host and its subdomains into the
    // profile of `folder`; cookies of other hosts and unreadable ones are left out. How many it took.
    QCoro::Task<int> addSessionCookies(QString folder, QUrl origin, QByteArrayList raw);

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

    static constexpr int kRemovalAttempts = 30;
    static constexpr std::chrono::milliseconds kCookieLimit{10000};
    static constexpr std::chrono::milliseconds kRemovalPause{100};

    AddressPolicy m_policy; // the profiles' interceptors refer to it: it is only ever assigned
    QHash<QString, std::weak_ptr<QWebEngineProfile>> m_profiles;
    QSet<QString> m_erasing; // folders whose files go when their profile ends
    QHash<QString, std::shared_ptr<QWebEngineProfile>> m_pinned; // holding restored sessions
};

} // namespace qn
