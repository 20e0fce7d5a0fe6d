#pragma once

#include "reply.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

class QHttpServerRequest;

namespace localnet {

// The X web sessions of browsers: X shows its pages (and its authorization page's approve button)
// only to a browser that holds a session cookie, which a sign-in with the account's password sets.
// Any account name is taken; the password is the same for all (kPassword, in the README). The
// cookie is host-wide ("auth_token" on 127.0.0.1), so the X web port and the X port share it, as
// X's own web and API hosts do.
class XSessions {
public:
    static constexpr const char* kPassword = "localnet-x";
    static constexpr const char* kCookie = "auth_token";

    // The signed-in account of the browser that made `request`, if any.
    [[nodiscard]] std::optional<QString> accountOf(const QHttpServerRequest& request) const;
    // The account whose session the browser that made `request` held before it ended, if any: X
    // still knows the browser, and renders its signed-out pages as it rendered that account's.
    [[nodiscard]] std::optional<QString> formerAccountOf(const QHttpServerRequest& request) const;
    // Signs `account` in; the Set-Cookie header value that carries the session.
    QByteArray signIn(const QString& account);
    // Every session ends (the user's X sessions expired).
    void clear();
    [[nodiscard]] int count() const { return static_cast<int>(m_accounts.size()); }

    // A page of X's that a browser asked for, and the account whose session it came with (none:
    // signed out), so tests can tell whose session read a page.
    struct Visit {
        QString path;
        std::optional<QString> account;
    };
    // The latest visits only: a long run of jobs keeps localnet's memory flat.
    void recordVisit(QString path, std::optional<QString> account)
    {
        if (m_visits.size() >= kVisitsKept)
            m_visits.removeFirst();
        m_visits.append({std::move(path), std::move(account)});
    }
    static constexpr qsizetype kVisitsKept = 1000;
    [[nodiscard]] const QList<Visit>& visits() const { return m_visits; }

    // How X renders its pages for an account: its markup ("classic", or "x-web", the client X
    // serves signed-in accounts since late 2026) and its X language ("en", "de"). Accounts read
    // the classic markup in English unless set otherwise; kGermanAccount reads X in German.
    struct Look {
        QString markup = QStringLiteral("classic");
        QString language = QStringLiteral("en");
    };
    static constexpr const char* kGermanAccount = "lena_berlin";
    [[nodiscard]] Look lookOf(const QString& account) const;
    void setLook(const QString& account, Look look) { m_looks.insert(account, std::move(look)); }
    // Every account back to how X first rendered for it.
    void resetLooks() { m_looks.clear(); }

    // Handles the login flow on the X web host: GET and POST /i/flow/login; false for other paths.
    bool handleLoginFlow(const QHttpServerRequest& request, Reply& reply);
    // The login form (username and password) posting to `action`, with `hidden` fields.
    [[nodiscard]] static QString loginForm(const QString& action, const QHash<QString, QString>& hidden, const QString& error = {});
    // A page's HTML as a signed-in browser gets it: the body names the viewer.
    [[nodiscard]] static QString forViewer(QString html, const QString& account);

private:
    QHash<QString, QString> m_accounts; // session token → account
    QHash<QString, QString> m_ended;    // ended sessions' tokens → account, the latest kVisitsKept
    QList<Visit> m_visits;
    QHash<QString, Look> m_looks;
    int m_next = 1;
};

} // namespace localnet
