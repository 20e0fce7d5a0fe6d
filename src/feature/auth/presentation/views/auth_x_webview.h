#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineUrlSchemeHandler;
class QWebEngineView;

namespace qn {

// The X sign-in pages the login sheet recognises: origins (scheme://host[:port]) of X's web site and
// of its OAuth pages, and the application's URL scheme that ends the flow.
struct XLoginHosts {
    QString webHost;
    QString oauthWebHost;
    QString callbackScheme;

    [[nodiscard]] static XLoginHosts fromEnv();
};

// The X login sheet's content: "Login with Twitter" above a web view that loads the authorization
// page. The application's callback address goes to the callback action instead of being loaded;
// X's own sign-in pages get scripts that hide other ways to sign in.
class AuthXWebview final : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kUserAgent =
        "Mozilla/5.0 (Linux; Android 14; sdk_gphone64_arm64 Build/UE1A.230829.036; wv) AppleWebKit/537.36 (KHTML, like Gecko) "
        "Version/4.0 Chrome/113.0.5672.136 Mobile Safari/537.36";

    // What a starting page load leads to.
    enum class Navigation { callback, cancel, loginPage, authorizePage, other };

    AuthXWebview(QString url, std::function<void(const QString& callbackUrl)> onCallback, XLoginHosts hosts = XLoginHosts::fromEnv(),
                 QWidget* parent = nullptr);
    ~AuthXWebview() override;


    [[nodiscard]] QWebEngineView* view() const { return m_view; }
    [[nodiscard]] static Navigation classify(const QString& address, const XLoginHosts& hosts);

    // The script run on X's login page (5 s after it starts loading) and on its authorization page (1 s).
    [[nodiscard]] static QString loginPageScript();
    [[nodiscard]] static QString authorizePageScript();

    // Handles a page that starts loading; returns whether the web view may load it.
    bool onNavigation(const QString& address);

signals:
    // The sheet should close (the user cancelled on X's login page).
    void closeRequested();
    // The user signed in on X's login flow and X went on to one of its own pages (not to an
    // authorization page): the browser holds a new X session.
    void signedIn();

private:
    void runLater(std::chrono::milliseconds delay, QString script);

    XLoginHosts m_hosts;
    bool m_sawLoginPage = false;
    std::function<void(const QString&)> m_onCallback;
    std::shared_ptr<QWebEngineProfile> m_profile;
    QWebEngineUrlSchemeHandler* m_callbacks = nullptr;
    QWebEnginePage* m_page = nullptr;
    QWebEngineView* m_view = nullptr;
};

} // namespace qn
