#include "feature/shell/home_page.h"

#include "core/async/spawn.h"
#include "core/injection/service_registry.h"
#include "core/log/log.h"
#include "core/platform/embedded_web_view.h"
#include "core/platform/web_engine.h"
#include "core/platform/platform.h"
#include "core/storage/app_settings.h"
#include "feature/node/node_switch.h"
#include "feature/node/home_controller.h"
#include "feature/shell/home_view.h"
#include "feature/shell/x_session_notice.h"
#include "feature/auth/presentation/x_login_sheet.h"
#include "core/navigation/navigator.h"
#include "core/overlay/loading_overlay.h"
#include "feature/profile/profile_page.h"
#include "feature/widgets/default_snack_bar.h"

#include <QPointer>
#include <QResizeEvent>

namespace qn {

namespace {

// The node worker's handle on the embedded web view; it outlives the view harmlessly, and does
// nothing before the view is made (there is nothing to clear then).
class WebViewHandle final : public EmbeddedWebView {
public:
    void set(WebEngineModule::HomeView view)
    {
        m_widget = view.widget;
        m_web = view.web;
    }
    QCoro::Task<> clearCache() override
    {
        if (m_widget && m_web)
            co_await m_web->clearCache();
    }

private:
    QPointer<QWidget> m_widget;
    EmbeddedWebView* m_web = nullptr; // the same object as the widget; none without the engine
};

constexpr int kWebViewHeight = 300;

} // namespace

HomePage::HomePage(TwitterEntity twitter, std::function<void()> onLogout, QWidget* parent)
    : QWidget(parent)
    , m_twitter(std::move(twitter))
    , m_onLogout(std::move(onLogout))
{
    setObjectName(QStringLiteral("homePage"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);

    HomeController& controller = ServiceRegistry::instance().get<HomeController>();
    // The pages that shared controls open by name.
    Navigator::defineRoute(QStringLiteral("profile"), [] { return new ProfilePage; });

    // The node's web view (made when the node is first switched on) lies under an opaque black layer.
    m_webViewController = std::make_shared<WebViewHandle>();
    m_cover = new QWidget(this);
    m_cover->setObjectName(QStringLiteral("webViewCover"));
    m_cover->setAutoFillBackground(true);
    m_cover->setPalette(palette);

    m_view = new HomeView(m_twitter, m_onLogout, this);
    m_view->raise();
    setFocusProxy(m_view);

    // Told once per lapse of the X session; its action signs in to X again on X's login flow.
    m_xSessionNotice = new XSessionNotice([this] { signInToX(); }, this);

    controller.listen(this, [this](const HomeState& state) { onState(state); });
    showBusy(controller.state().busy);
    // Every On/Off (dashboard, narrow home, tray) goes through the node's one switch.
    NodeSwitch& nodeSwitch = ServiceRegistry::instance().get<NodeSwitch>();
    nodeSwitch.attach(this, [this] { return webViewForTheNode(); });
    // The user left the node on last time: on again once the data has loaded, unless the user has
    // switched it meanwhile.
    spawn([](QPointer<HomePage> self, HomeController& home, NodeSwitch& nodeSwitch) -> QCoro::Task<> {
        co_await home.onStart();
        if (self)
            nodeSwitch.restoreRemembered();
    }(QPointer<HomePage>(this), controller, nodeSwitch));
}

HomePage::~HomePage()
{
    showBusy(false);
    // At the very end of the process the node worker may be gone already (and the node with it).
    if (ServiceRegistry::instance().isInstantiated<HomeController>())
        spawn(ServiceRegistry::instance().get<HomeController>().setActive(false, m_webViewController));
}

void HomePage::signInToX()
{
    openXLoginSheet(this, xSessionRenewalAddress(), {}, [] {
        if (ServiceRegistry::instance().isInstantiated<HomeController>())
            ServiceRegistry::instance().get<HomeController>().xSessionRenewed();
    });
}

void HomePage::setTwitter(const TwitterEntity& twitter)
{
    if (twitter == m_twitter && twitter.screenName == m_twitter.screenName && twitter.thumbnail == m_twitter.thumbnail)
        return;
    m_twitter = twitter;
    m_view->setTwitter(twitter);
}

std::shared_ptr<EmbeddedWebView> HomePage::webViewForTheNode()
{
    if (m_webView)
        return m_webViewController;
    // The web engine is loaded here, not with the page: a dashboard whose node stays off never needs it.
    WebEngineModule::HomeView webView;
    try {
        webView = webEngine::module().createHomeView(this);
    } catch (const WebEngineUnavailable& e) {
        // The dashboard still works; the jobs fail the same way and say so.
        Log::error(QString::fromStdString(e.what()));
        webView.widget = new QWidget(this);
    }
    m_webView = webView.widget;
    m_webView->setObjectName(QStringLiteral("homeWebView"));
    std::static_pointer_cast<WebViewHandle>(m_webViewController)->set(webView);
    // Alive and laid out along the bottom edge, under the cover.
    m_webView->setGeometry(0, height() - kWebViewHeight, width(), kWebViewHeight);
    m_webView->lower();
    m_webView->show();
    return m_webViewController;
}

void HomePage::showBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    if (busy)
        LoadingOverlay::show();
    else
        LoadingOverlay::dismiss();
}

void HomePage::onState(const HomeState& state)
{
    // The node loads what the dashboard shows: the window waits for it under the overlay.
    showBusy(state.busy);
    // Every node notice is shown as an error, once per state that carries it.
    if (state.snackbarMessage)
        showSnackBar(this, *state.snackbarMessage, true);
    if (state.xSessionLapsed != m_xSessionLapsed) {
        m_xSessionLapsed = state.xSessionLapsed;
        m_xSessionNotice->setVisible(m_xSessionLapsed);
        if (m_xSessionLapsed) {
            m_xSessionNotice->place();
            m_xSessionNotice->raise();
        }
    }
}

void HomePage::resizeEvent(QResizeEvent* event)
{
    const QSize size = event->size();
    if (m_webView)
        m_webView->setGeometry(0, size.height() - kWebViewHeight, size.width(), kWebViewHeight);
    m_cover->setGeometry(QRect(QPoint(), size));
    m_view->setGeometry(QRect(QPoint(), size));
    QWidget::resizeEvent(event);
}

} // namespace qn
