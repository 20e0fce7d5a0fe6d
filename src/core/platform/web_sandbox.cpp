#include "core/platform/web_sandbox.h"

#include <QAuthenticator>
#include <QHash>
#include <QPointer>
#include <QWebEngineCertificateError>
#include <QWebEngineClientCertificateSelection>
#include <QWebEngineDownloadRequest>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineHistory>
#include <QWebEngineProfile>
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
#include <QWebEnginePermission>
#endif
#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
#include <QWebEngineQuotaRequest>
#endif
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineScript>
#include <QWebEngineSettings>

#include <utility>

namespace qn {

namespace {

// The sandboxed pages of each profile, for the refusals its interceptor makes.
QHash<QWebEngineProfile*, QList<QPointer<SandboxedPage>>>& pagesByProfile()
{
    static QHash<QWebEngineProfile*, QList<QPointer<SandboxedPage>>> pages;
    return pages;
}

bool sameDocument(const QUrl& a, const QUrl& b)
{
    return a.adjusted(QUrl::RemoveFragment) == b.adjusted(QUrl::RemoveFragment);
}

AddressPolicy::Use useOf(QWebEngineUrlRequestInfo::ResourceType type)
{
    return type == QWebEngineUrlRequestInfo::ResourceTypeMainFrame ? AddressPolicy::Use::document : AddressPolicy::Use::subresource;
}

} // namespace

SandboxInterceptor::SandboxInterceptor(const AddressPolicy& policy, QWebEngineProfile* profile)
    : QWebEngineUrlRequestInterceptor(profile)
    , m_policy(policy)
    , m_profile(profile)
{
}

void SandboxInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    // No service workers: one would outlive its job's page and answer the requests of later jobs
    // on its site. A worker never loads, so none is ever registered.
    if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeServiceWorker) {
        info.block(true);
        return;
    }
    const AddressPolicy::Refusal refusal = m_policy.check(info.requestUrl(), useOf(info.resourceType()));
    if (!refusal)
        return;
    info.block(true);
    // The request names the top document it was made for, not the page: the pages showing it are told.
    const bool document = info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame;
    SandboxedPage::reportToPagesOf(m_profile, info.firstPartyUrl(), info.requestUrl(), *refusal, document);
}

SandboxedPage::SandboxedPage(QWebEngineProfile* profile, const AddressPolicy& policy, QObject* parent)
    : QWebEnginePage(profile, parent)
    , m_policy(policy)
{
    applySettings(settings());
    connect(this, &QWebEnginePage::urlChanged, this, [this](const QUrl& address) {
        if (address.scheme() == QLatin1String("http") || address.scheme() == QLatin1String("https"))
            m_origins.insert(address.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString());
    });
    QList<QPointer<SandboxedPage>>& pages = pagesByProfile()[profile];
    pages.removeAll(nullptr);
    pages.append(this);
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    // Qt 6.8 hands every permission (camera, notifications, clipboard, …) over as one request object.
    connect(this, &QWebEnginePage::permissionRequested, this, [this](QWebEnginePermission permission) {
        const QUrl origin = permission.origin();
        permission.deny();
        refused(origin, QString::fromLatin1(sandboxRule::permission));
    });
#else
    connect(this, &QWebEnginePage::featurePermissionRequested, this, [this](const QUrl& origin, Feature feature) {
        setFeaturePermission(origin, feature, PermissionDeniedByUser);
        refused(origin, QString::fromLatin1(sandboxRule::permission));
    });
#endif
    connect(this, &QWebEnginePage::fileSystemAccessRequested, this, [this](QWebEngineFileSystemAccessRequest request) {
        request.reject();
        refused(request.origin(), QString::fromLatin1(sandboxRule::permission));
    });
#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
    // Later engines no longer ask for storage quota.
    connect(this, &QWebEnginePage::quotaRequested, this, [](QWebEngineQuotaRequest request) { request.reject(); });
#endif
    connect(this, &QWebEnginePage::registerProtocolHandlerRequested, this, [this](QWebEngineRegisterProtocolHandlerRequest request) {
        request.reject();
        refused(request.origin(), QString::fromLatin1(sandboxRule::permission));
    });
    connect(this, &QWebEnginePage::fullScreenRequested, this, [](QWebEngineFullScreenRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::selectClientCertificate, this, [](QWebEngineClientCertificateSelection selection) { selection.selectNone(); });
    connect(this, &QWebEnginePage::authenticationRequired, this, [this](const QUrl& address, QAuthenticator* authenticator) {
        *authenticator = QAuthenticator(); // a null authenticator cancels the request
        refused(address, QString::fromLatin1(sandboxRule::authentication));
    });
    connect(this, &QWebEnginePage::proxyAuthenticationRequired, this, [this](const QUrl& address, QAuthenticator* authenticator, const QString&) {
        *authenticator = QAuthenticator();
        refused(address, QString::fromLatin1(sandboxRule::authentication));
    });
    connect(this, &QWebEnginePage::certificateError, this, [this](const QWebEngineCertificateError& error) {
        QWebEngineCertificateError copy = error;
        copy.rejectCertificate(); // the load fails, and so does a job whose page it is
        const bool document = sameDocument(error.url(), requestedUrl()) || sameDocument(error.url(), url());
        refused(error.url(), QString::fromLatin1(sandboxRule::certificate) + QStringLiteral(": ") + error.description(), document);
    });
}

void SandboxedPage::setRefusalHandler(RefusalHandler handler) { m_onRefused = std::move(handler); }

void SandboxedPage::setDocumentScope(DocumentScope within, QString rule)
{
    m_scope = std::move(within);
    m_scopeRule = std::move(rule);
}

void SandboxedPage::forgetSession(std::function<void()> done)
{
    if (url().isEmpty() || url() == QUrl(QStringLiteral("about:blank"))) {
        done();
        return;
    }
    // In a world of the app's own: the page's scripts cannot change what clear() does there.
    runJavaScript(QStringLiteral("try { sessionStorage.clear(); } catch (e) {} window.name = ''; true"), QWebEngineScript::ApplicationWorld,
                  [done = std::move(done)](const QVariant&) { done(); });
}

void SandboxedPage::applySettings(QWebEngineSettings* settings)
{
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    settings->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
    settings->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
    settings->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
    settings->setAttribute(QWebEngineSettings::AllowGeolocationOnInsecureOrigins, false);
    settings->setAttribute(QWebEngineSettings::AllowWindowActivationFromJavaScript, false);
    settings->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    settings->setAttribute(QWebEngineSettings::HyperlinkAuditingEnabled, false);
    // WebRTC would otherwise tell a page the machine's addresses on the home network.
    settings->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
    settings->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
}

void SandboxedPage::reportToPagesOf(QWebEngineProfile* profile, const QUrl& document, const QUrl& address, const QString& rule, bool isDocument)
{
    for (const QPointer<SandboxedPage>& page : pagesByProfile().value(profile))
        if (page && (sameDocument(page->url(), document) || sameDocument(page->requestedUrl(), document)))
            page->refused(address, rule, isDocument);
}

void SandboxedPage::sandboxProfile(QWebEngineProfile* profile, const AddressPolicy& policy)
{
    profile->setUrlRequestInterceptor(new SandboxInterceptor(policy, profile));
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    // From Qt 6.8 a profile may remember a page's permissions on disk and answer later requests
    // itself; here every request is asked, and refused, afresh.
    profile->setPersistentPermissionsPolicy(QWebEngineProfile::PersistentPermissionsPolicy::AskEveryTime);
#endif
    QObject::connect(profile, &QObject::destroyed, [profile] { pagesByProfile().remove(profile); });
    QObject::connect(profile, &QWebEngineProfile::downloadRequested, profile, [](QWebEngineDownloadRequest* download) {
        download->cancel();
        // The page that asked learns of it through its own refusal handler, when it has one.
        if (auto* page = qobject_cast<SandboxedPage*>(download->page()))
            page->refused(download->url(), QString::fromLatin1(sandboxRule::download));
    });
}

void SandboxedPage::refused(const QUrl& address, const QString& rule, bool document) const
{
    if (m_onRefused)
        m_onRefused(address, rule, document);
}

void SandboxedPage::empty()
{
    m_emptying = true;
    load(QUrl(QStringLiteral("about:blank")));
    // What the page went through goes once the empty document is in (clear keeps the current one).
    auto* once = new QObject(this);
    connect(this, &QWebEnginePage::loadFinished, once, [this, once] {
        if (url() != QUrl(QStringLiteral("about:blank")))
            return; // the end of the document it left
        history()->clear();
        once->deleteLater();
    });
}

bool SandboxedPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    // The empty document is let in once, for the app's own load (a page's scripts cannot make a
    // typed navigation); the next navigation of the window uses the allowance up either way.
    if (isMainFrame && std::exchange(m_emptying, false) && type == NavigationTypeTyped && url == QUrl(QStringLiteral("about:blank")))
        return true;
    const AddressPolicy::Refusal refusal = m_policy.check(url, isMainFrame ? AddressPolicy::Use::document : AddressPolicy::Use::subresource);
    if (refusal) {
        refused(url, *refusal, isMainFrame);
        return false;
    }
    if (isMainFrame && m_scope && !m_scope(url)) {
        refused(url, m_scopeRule, true);
        return false;
    }
    return true;
}

QWebEnginePage* SandboxedPage::createWindow(WebWindowType)
{
    refused(QUrl(), QString::fromLatin1(sandboxRule::newWindow));
    return nullptr;
}

void SandboxedPage::javaScriptAlert(const QUrl&, const QString&) {}

bool SandboxedPage::javaScriptConfirm(const QUrl&, const QString&) { return false; }

bool SandboxedPage::javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) { return false; }

QStringList SandboxedPage::chooseFiles(FileSelectionMode, const QStringList&, const QStringList&)
{
    refused(QUrl(), QString::fromLatin1(sandboxRule::fileChooser));
    return {};
}

} // namespace qn
