#pragma once

#include <QtGlobal>
#include <QString>
#include <QUrl>

namespace qn {

// X's web pages as the node meets them: which addresses are X's (their job windows read X with the
// session the user signed in to in the X login sheet), and what X shows a browser without a
// session instead of the page (its login wall or its login flow). The one place both are decided.
class XWeb {
public:
    // `origin`: X's web host, as the settings name it ("https://x.com").
    explicit XWeb(QUrl origin);
    // The build's own X web host.
    [[nodiscard]] static XWeb fromEnv();

    // Whether `address` is on X's web host or a subdomain of it (same scheme and port).
    [[nodiscard]] bool isX(const QUrl& address) const;

    // What a job window is asked to tell: the address its page is at, and whether X's login
    // prompt is on it; as JSON text {"href": ..., "login": true|false}.
    [[nodiscard]] static QString probeScript();
    // Whether a probe's answer is X's login wall or login flow: X's login or sign-up flow as the
    // address, or X's login button on the page. An answer that is not a probe's is not.
    [[nodiscard]] bool isLoginWall(const QString& probeAnswer) const;

    // What the user is told when the X session has ended.
    static constexpr const char* kSessionEnded = QT_TRANSLATE_NOOP("Node", "Your X session on this computer has ended. Sign in to X again to keep earning.");

private:
    QUrl m_origin;
};

} // namespace qn
