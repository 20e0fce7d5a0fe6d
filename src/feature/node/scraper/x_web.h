#pragma once

#include <QtGlobal>
#include <QString>
#include <QUrl>

#include <array>

namespace qn {

// X's web pages as the node meets them: which addresses are X's (their job windows read X with the
// session the user signed in to in the X login sheet), and what X shows a browser without a
// session instead of the page (its login wall or its login flow). The one place both are decided.
class XWeb {
public:
    // `origin`: X's web host, as the settings name it ("https://x.com"); `others`: X's other web
    // hosts whose pages are X's too ("https://twitter.com").
    explicit XWeb(QUrl origin, QList<QUrl> others = {});
    // The build's own X web hosts.
    [[nodiscard]] static XWeb fromEnv();

    // Whether `address` is on one of X's web hosts or a subdomain of one (same scheme and port).
    [[nodiscard]] bool isX(const QUrl& address) const;

    // What a job window is asked to tell, as JSON text: the address its page is at ("href"),
    // whether the classic markup's login button is on it ("login"), whether the page links to X's
    // login or sign-up flow ("signIn") and whether it shows the navigation only a signed-in
    // account has ("account"). Links inside a post say nothing of the session and are not looked at.
    [[nodiscard]] static QString probeScript();
    // Whether a probe's answer is X's login wall or login flow, on X only (another site's login
    // button is no lapse of the X session): X's login or sign-up flow as the address, the classic
    // login button, or the signed-out page of x-web: links to the login flow and no navigation of
    // a signed-in account. An answer that is not a probe's is not.
    [[nodiscard]] bool isLoginWall(const QString& probeAnswer) const;
    // X's login and sign-up flows (an address there, or below it, is one), and the addresses only a
    // signed-in account's navigation links to.
    static constexpr std::array<const char*, 4> kLoginFlows{"/i/flow/login", "/i/flow/signup", "/login", "/signup"};
    static constexpr std::array<const char*, 3> kAccountNavigation{"/notifications", "/i/chat", "/messages"};

    // A job that reads X whose address is not on X's hosts, and an X job's window whose page
    // went off them.
    static constexpr const char* kNotX = QT_TRANSLATE_NOOP("Reasons", "not an address of X");
    static constexpr const char* kLeftX = QT_TRANSLATE_NOOP("Reasons", "the page left X");

    // What the user is told when the X session has ended.
    static constexpr const char* kSessionEnded = QT_TRANSLATE_NOOP("Node", "Your X session on this computer has ended. Sign in to X again to keep earning.");

private:
    QUrl m_origin;
    QList<QUrl> m_others;
};

} // namespace qn
