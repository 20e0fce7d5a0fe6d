#include "app/app.h"

#include "core/shutdown.h"
#include "core/async/spawn.h"
#include "app/configure_dependencies.h"
#include "app/event_lines.h"
#include "feature/app/presentation/app_controller.h"
#include "core/log/log.h"
#include "core/platform/platform.h"
#include "core/platform/web_engine.h"
#include "core/platform/screen_info.h"
#include "core/platform/window_manager.h"
#include "core/storage/postgres_service.h"
#include "core/storage/proxy_store.h"
#include "app/crash_capture.h"
#include "core/injection/service_registry.h"
#include "core/network/network.h"
#include "feature/dashboard/presentation/views/reward_chart_accessible.h"
#include "feature/widgets/quenlo_points.h"
#include "core/navigation/navigator.h"
#include "core/overlay/loading_overlay.h"
#include "theme/fonts.h"
#include "theme/textstyle.h"
#include "app/notifications/node_notifications.h"
#include "app/tray/node_tray.h"
#include "feature/activity/activity_page.h"
#include "feature/shell/home_page.h"
#include "core/env/app_env.h"
#include "feature/app/presentation/app_page.h"
#include "feature/node/home_controller.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QGuiApplication>
#include <QLocale>
#include <QPointer>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace qn {

namespace {

QPalette shellPalette()
{
    // Dark scheme from a black seed: light text and icons on near-black surfaces.
    QPalette p;
    const QColor surface(0x12, 0x12, 0x12);
    const QColor card(0x1F, 0x1F, 0x1F);
    p.setColor(QPalette::Window, surface);
    p.setColor(QPalette::Base, card);
    p.setColor(QPalette::AlternateBase, card);
    p.setColor(QPalette::Button, card);
    p.setColor(QPalette::WindowText, Qt::white);
    p.setColor(QPalette::Text, Qt::white);
    p.setColor(QPalette::ButtonText, Qt::white);
    p.setColor(QPalette::ToolTipBase, card);
    p.setColor(QPalette::ToolTipText, Qt::white);
    return p;
}

} // namespace

MyApp::MyApp(QWidget* home, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("myApp"));
    AppFonts::load();
    // What assistive technology reads where a widget of ours is not a stock one (once per process).
    static const bool accessible = [] {
        QuenloPoints::installAccessibility();
        installRewardChartAccessibility();
        return true;
    }();
    (void)accessible;
    setWindowTitle(QStringLiteral("Quenlo Network"));
    setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    setPalette(shellPalette());
    setFont(urbanistRegular(14).font());
    setAutoFillBackground(true);
    setMinimumSize(kMinimumSize);
    m_navigator = new Navigator(this);
    if (!home) {
        // The node worker exists from here on, for every view beneath.
        (void)ServiceRegistry::instance().get<HomeController>();
        home = new AppPage;
    }
    setHome(home);
    // The overlay host sits above every page; notifications go above it (on the window).
    new LoadingOverlay(this);
}

void MyApp::setHome(QWidget* page)
{
    m_navigator->setRoot(page);
    if (auto* overlay = LoadingOverlay::current(); overlay && overlay->parentWidget() == this)
        overlay->raise();
}

QWidget* MyApp::home() const { return m_navigator->root(); }

void MyApp::resizeEvent(QResizeEvent* event)
{
    m_navigator->setGeometry(QRect(QPoint(), event->size()));
    QWidget::resizeEvent(event);
}

void registerUrlSchemes() { webEngine::registerScheme(appEnv().deepLinkScheme()); }

namespace {

// The node's part of the way out: the node off (its channel closed, its jobs and their windows
// ended), then the HTTP calls that still wait aborted. Added once, whatever runs the node.
void addShutdownSteps()
{
    static const bool added = [] {
        Shutdown::add(Shutdown::node, QStringLiteral("the node"), []() -> QCoro::Task<> {
            ServiceRegistry& registry = ServiceRegistry::instance();
            if (registry.isInstantiated<HomeController>())
                co_await registry.get<HomeController>().setActive(false);
        });
        Shutdown::add(Shutdown::network, QStringLiteral("the HTTP calls"), []() -> QCoro::Task<> {
            ServiceRegistry& registry = ServiceRegistry::instance();
            if (registry.isInstantiated<Network>())
                registry.get<Network>().abortAll();
            co_return;
        });
        return true;
    }();
    (void)added;
}

} // namespace

QCoro::Task<> initApp()
{
    addShutdownSteps();
    // The proxy setting first: in force before any connection is made (with a login, connections
    // wait for the keychain's answer; none goes direct meanwhile).
    spawn(ProxyStore::load(Platform::settings(), *Platform::secureStore()));
    // Not awaited: the registrations up to the HTTP client are made right here, the rest complete
    // on the event loop before anything looks them up.
    spawn(configureDependencies());
    Log::configureLogger();
    // Logged errors also go to the remote log table; the sink starts with the first error.
    Log::setRemoteSink([](const QString& message, const std::optional<QString>& stack) { PostgresService::instance().addLog(message, stack); });
    LoadingOverlay::configure(LoadingOverlayStyle{});
    co_return;
}

namespace {

// Whether this launch starts hidden in the tray ("--background", as the login item starts it).
bool& startHidden()
{
    static bool hidden = false;
    return hidden;
}

QCoro::Task<> showWhenReady()
{
    WindowManager& wm = Platform::windowManager();
    // Hidden only when a tray icon actually appeared: never hidden with no way back.
    if (startHidden() && NodeTray::instance() && NodeTray::instance()->isShown())
        co_return;
    co_await wm.show();
    co_await wm.focus();
}

QCoro::Task<> openWindow()
{
    WindowManager& wm = Platform::windowManager();
    co_await wm.show();
    co_await wm.focus();
}

// The desktop's notifications of the node (the window's process only: the headless node makes none).
void startNotifications(QWidget* window, NodeTray* tray)
{
    auto* desktop = new DesktopNotifications(QDBusConnection::sessionBus(), QGuiApplication::desktopFileName(), window);
    const auto home = [window] { return window->findChild<HomePage*>(); };
    NodeNotifications::Actions actions;
    actions.openWindow = [] { spawn(openWindow()); };
    actions.signInToX = [home] {
        spawn(openWindow());
        if (HomePage* page = home())
            page->signInToX();
    };
    actions.openActivity = [home] {
        spawn(openWindow());
        if (HomePage* page = home())
            ActivityPage::push(page);
    };
    auto* notifications = new NodeNotifications(*desktop, Platform::settings(), std::move(actions),
                                                [tray = QPointer<NodeTray>(tray)](const QString& summary, const QString& body) {
                                                    return tray && tray->showMessage(summary, body);
                                                },
                                                window);
    HomeController& node = ServiceRegistry::instance().get<HomeController>();
    notifications->follow(node.state());
    node.listen(notifications, [notifications](const HomeState& state) { notifications->follow(state); });
}

} // namespace

QCoro::Task<> runApp(QStringList arguments)
{
    startHidden() = arguments.contains(QStringLiteral("--background"));
    WindowManager& windowManager = Platform::windowManager();
    co_await windowManager.ensureInitialized();
    co_await initApp();

    const QSize display = Platform::screen().primaryDisplaySize();
    WindowOptions options;
    options.size = display;
    options.center = true;
    options.backgroundColor = Qt::transparent;
    options.skipTaskbar = false;
    options.title = QStringLiteral("Quenlo Network");
    windowManager.waitUntilReadyToShow(options, &showWhenReady);

    windowManager.setRootView(new MyApp);
    auto* tray = new NodeTray([] { spawn(openWindow()); }, windowManager.window());
    startNotifications(windowManager.window(), tray);
    // A terminal beside the app (the run command) gets one line per event that matters.
    if (arguments.contains(QStringLiteral("--print-events"))) {
        new EventLines(ServiceRegistry::instance().get<HomeController>(), &ServiceRegistry::instance().get<AppController>(), QCoreApplication::instance());
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] { EventLines::line(QStringLiteral("stopping")); });
    }
    CrashCapture::installEventErrorListener();
}

void main(const QStringList& arguments)
{
    spawn(runApp(arguments));
}

} // namespace qn
