// The entry point of the web engine's library: the engine's views behind the interface the rest of
// the application uses.
#include "core/platform/web_engine.h"

#include "core/platform/browser_profiles.h"
#include "core/platform/qt_web_view_window.h"
#include "feature/auth/presentation/views/auth_x_webview.h"
#include "feature/node/home_web_view.h"

#include <QWebEnginePage>
#include <QWebEngineView>

namespace qn {

namespace {

class QtWebEngineModule final : public WebEngineModule {
public:
    std::shared_ptr<WebViewWindowService> createWindowService() override { return std::make_shared<QtWebViewWindowService>(); }

    QWidget* createXSignInView(const QString& url, std::function<void(const QString&)> onCallback, std::function<void()> onClose,
                               std::function<void()> onSignedIn, QWidget* parent) override
    {
        auto* view = new AuthXWebview(url, std::move(onCallback), XLoginHosts::fromEnv(), parent);
        if (onClose)
            QObject::connect(view, &AuthXWebview::closeRequested, view, std::move(onClose));
        if (onSignedIn)
            QObject::connect(view, &AuthXWebview::signedIn, view, std::move(onSignedIn));
        return view;
    }

    HomeView createHomeView(QWidget* parent) override
    {
        auto* view = new HomeWebView({}, parent);
        view->initWebView();
        return {view, view};
    }

    QCoro::Task<bool> eraseBrowserData(QString folder) override
    {
        // The job windows close as the node stops; a window that lingers keeps the files until it goes.
        co_return co_await BrowserProfiles::instance().erase(std::move(folder), std::chrono::seconds(10));
    }

    QCoro::Task<int> addSessionCookies(QString folder, QUrl origin, QByteArrayList cookies) override
    {
        co_return co_await BrowserProfiles::instance().addSessionCookies(std::move(folder), std::move(origin), std::move(cookies));
    }

    void shutdown() override { BrowserProfiles::instance().unpinAll(); }

    bool runScript(QWidget* widget, const QString& script, std::function<void(const QString&)> done) override
    {
        auto* view = qobject_cast<QWebEngineView*>(widget);
        if (!view)
            return false;
        view->page()->runJavaScript(script, [done = std::move(done)](const QVariant& value) { done(value.toString()); });
        return true;
    }
};

} // namespace

} // namespace qn

extern "C" Q_DECL_EXPORT qn::WebEngineModule* quenloWebEngineModule()
{
    static qn::QtWebEngineModule module;
    return &module;
}
