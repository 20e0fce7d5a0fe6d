#include "feature/auth/presentation/views/auth_x_webview.h"

#include "core/async/clock.h"
#include "core/async/spawn.h"
#include "core/env/app_env.h"
#include "core/log/log.h"
#include "core/platform/browser_profiles.h"
#include "core/platform/web_engine_start.h"
#include "feature/utils/desktop_webview_utils.h"
#include "feature/widgets/sheet_handle.h"
#include "feature/widgets/text_view.h"
#include "theme/metrics.h"
#include "theme/textstyle.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace qn {

namespace {

// Tells the sheet about every page that starts loading (redirects included) before it loads.
class LoginPage final : public QWebEnginePage {
public:
    LoginPage(QWebEngineProfile* profile, AuthXWebview* owner)
        : QWebEnginePage(profile, owner)
        , m_owner(owner)
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        if (!isMainFrame)
            return true;
        return m_owner->onNavigation(url.toString(QUrl::FullyEncoded));
    }

private:
    AuthXWebview* m_owner;
};

// Takes the pages of the application's own scheme: a redirect to the callback address never
// reaches the page (nor the system's URL handler) but the sheet.
class CallbackSchemeHandler final : public QWebEngineUrlSchemeHandler {
public:
    explicit CallbackSchemeHandler(AuthXWebview* owner)
        : QWebEngineUrlSchemeHandler(owner)
        , m_owner(owner)
    {
    }

    void requestStarted(QWebEngineUrlRequestJob* job) override
    {
        const QString address = job->requestUrl().toString(QUrl::FullyEncoded);
        job->fail(QWebEngineUrlRequestJob::RequestAborted);
        QPointer<AuthXWebview> owner(m_owner);
        QTimer::singleShot(0, m_owner, [owner, address] {
            if (owner)
                owner->onNavigation(address);
        });
    }

private:
    AuthXWebview* m_owner;
};

// The sheet's requests carry the sheet's own user agent; the profile's stays that of the job
// windows, which share the profile.
class SheetUserAgent final : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        info.setHttpHeader(QByteArrayLiteral("User-Agent"), QByteArray(AuthXWebview::kUserAgent));
    }
};

} // namespace

XLoginHosts XLoginHosts::fromEnv() { return {appEnv().twitterWebHost(), appEnv().twitterOAuthWebHost(), appEnv().deepLinkScheme()}; }

AuthXWebview::Navigation AuthXWebview::classify(const QString& address, const XLoginHosts& hosts)
{
    if (address.startsWith(hosts.callbackScheme + QStringLiteral("://")))
        return Navigation::callback;
    if (address.startsWith(hosts.webHost + QStringLiteral("/i/flow/login?authenticity_token=")))
        return address.contains(QLatin1String("&cancel=Cancel")) ? Navigation::cancel : Navigation::loginPage;
    if (address.startsWith(hosts.oauthWebHost + QStringLiteral("/oauth/authorize?oauth_token")))
        return Navigation::authorizePage;
    return Navigation::other;
}

QString AuthXWebview::loginPageScript()
{
    return QStringLiteral(R"JS((function () {
  function firstDivStartingWith(prefix, exact) {
    var divs = document.querySelectorAll('div');
    for (var i = 0; i < divs.length; i++) {
      var text = (divs[i].textContent || '').trim().toLowerCase();
      if (exact ? text === prefix : text.indexOf(prefix) === 0) return divs[i];
    }
    return null;
  }
  function removeEl(el) { if (el && el.parentNode) el.parentNode.removeChild(el); }
  var selectors = ['[data-testid="app-bar-close"]', '[data-testid="google_sign_in_container"]', '[data-testid="apple_sign_in_button"]'];
  function clean() {
    removeEl(firstDivStartingWith("don't have an account", false));
    selectors.forEach(function (s) { removeEl(document.querySelector(s)); });
    removeEl(firstDivStartingWith('or', true));
  }
  var timer = setInterval(function () {
    clean();
    var left = selectors.some(function (s) { return document.querySelector(s) !== null; });
    if (!left) clearInterval(timer);
  }, 500);
})();)JS");
}

QString AuthXWebview::authorizePageScript()
{
    return QStringLiteral(R"JS((function () {
  function clean() {
    var el = document.querySelector('#not-logged-in');
    if (el && el.parentNode) el.parentNode.removeChild(el);
  }
  var timer = setInterval(function () {
    clean();
    if (document.querySelector('#not-logged-in') === null) clearInterval(timer);
  }, 500);
})();)JS");
}

AuthXWebview::AuthXWebview(QString url, std::function<void(const QString& callbackUrl)> onCallback, XLoginHosts hosts, QWidget* parent)
    : QWidget(parent)
    , m_hosts(std::move(hosts))
    , m_onCallback(std::move(onCallback))
{
    prepareEngineStart();
    setObjectName(QStringLiteral("authXWebview"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 10, 0, 0);
    layout->setSpacing(Metrics::listGap);
    layout->addWidget(new SheetHandle(this), 0, Qt::AlignHCenter);
    auto* title = new TextView(QCoreApplication::translate("SignIn", "Login with Twitter"), labelSemiBold(TextSize::body, {.color = Qt::black}), this);
    layout->addWidget(title, 0, Qt::AlignHCenter);

    // The profile that keeps the X session: what the user signs in to here is the session the
    // node's jobs on X's pages read X with. The application's scheme comes to this sheet while it
    // is open.
    m_profile = BrowserProfiles::instance().kept(getUserDataFolderPath());
    QWebEngineProfile* profile = m_profile.get();
    m_callbacks = new CallbackSchemeHandler(this);
    if (profile->urlSchemeHandler(m_hosts.callbackScheme.toLatin1()))
        profile->removeUrlScheme(m_hosts.callbackScheme.toLatin1()); // a sheet before this one that is still going
    profile->installUrlSchemeHandler(m_hosts.callbackScheme.toLatin1(), m_callbacks);
    m_view = new QWebEngineView(this);
    m_view->setObjectName(QStringLiteral("xLoginWebView"));
    m_page = new LoginPage(profile, this);
    auto* page = m_page;
    page->setUrlRequestInterceptor(new SheetUserAgent(page));
    m_view->setPage(page);
    QWebEngineSettings* settings = page->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    // The callback address must never reach the system's URL handler (it would start us again).
    settings->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
    connect(page, &QWebEnginePage::loadingChanged, this, [](const QWebEngineLoadingInfo& info) {
        // A loaded page reports its HTTP status too (200); only error statuses and failed loads count.
        const bool httpError = info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain && info.errorCode() >= 400;
        const bool failed = info.status() == QWebEngineLoadingInfo::LoadFailedStatus && !httpError;
        if (!httpError && !failed)
            return;
        const QString text = QStringLiteral("%1 (%2) at %3").arg(info.errorString()).arg(info.errorCode()).arg(info.url().toString());
        Log::error((httpError ? QStringLiteral("ON HTTP ERROR: ") : QStringLiteral("ON WEB RESOURCE ERROR: ")) + text);
    });
    layout->addWidget(m_view, 1);
    m_view->load(QUrl(url));
}

AuthXWebview::~AuthXWebview()
{
    // The view, then its page, then this sheet's share of the profile.
    delete m_view;
    delete m_page;
    m_profile->removeUrlSchemeHandler(m_callbacks);
}

bool AuthXWebview::onNavigation(const QString& address)
{
    switch (classify(address, m_hosts)) {
    case Navigation::callback:
        if (m_onCallback)
            m_onCallback(address);
        return false;
    case Navigation::cancel:
        emit closeRequested();
        return false;
    case Navigation::loginPage:
        m_sawLoginPage = true;
        runLater(std::chrono::seconds(5), loginPageScript());
        return true;
    case Navigation::authorizePage:
        runLater(std::chrono::seconds(1), authorizePageScript());
        return true;
    case Navigation::other:
        if (m_sawLoginPage && address.startsWith(m_hosts.webHost + QLatin1Char('/'))
            && !QUrl(address).path().startsWith(QStringLiteral("/i/flow/"))) {
            m_sawLoginPage = false;
            emit signedIn();
        }
        return true;
    }
    return true;
}

void AuthXWebview::runLater(std::chrono::milliseconds delay, QString script)
{
    spawn([](QPointer<AuthXWebview> self, std::chrono::milliseconds wait, QString source) -> QCoro::Task<> {
        co_await Clock::current().sleep(wait);
        // The sheet may have closed meanwhile: then there is no page to run it in.
        if (self && self->m_view)
            self->m_view->page()->runJavaScript(source);
    }(QPointer<AuthXWebview>(this), delay, std::move(script)));
}

} // namespace qn
