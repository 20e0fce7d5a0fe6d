// The launcher: creates the application object and the hidden main window, registers the platform
// services and starts the application library.

#include "main_window.h"
#ifdef QUENLO_TEST_AUTOMATION
#include "automation.h"
#endif
#include "single_instance.h"

#include "app/app.h"
#include "app/application.h"
#include "app/core/env/app_env.h"
#include "app/core/injection/service_registry.h"
#include "app/core/platform/deep_links.h"
#include "app/core/platform/keychain_store.h"
#include "app/core/platform/platform.h"
#include "app/core/platform/qt_platform.h"
#include "app/core/platform/qt_services.h"
#include "app/core/platform/qt_web_view_window.h"

#include <QDateTime>
#include <QStandardPaths>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    qn::registerUrlSchemes();
    QCoreApplication::setApplicationName(QStringLiteral("quenlonetwork"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUENLO_VERSION));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Quenlo Network"));
    QGuiApplication::setDesktopFileName(QStringLiteral(QUENLO_APP_ID));

    qn::Application app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    // Benchmarks ask for the moment the window is first shown, on standard output.
    const bool reportShown = arguments.removeAll(QStringLiteral("--report-shown")) > 0;

    QString runtimeDir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtimeDir.isEmpty())
        runtimeDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    qn::SingleInstance instance(runtimeDir, qn::appEnv().deepLinkScheme());
    if (!instance.claim()) {
        if (!instance.forward(arguments))
            std::fputs("quenlonetwork: another instance holds the lock but does not answer\n", stderr);
        return 0;
    }

    qn::MainWindow window;
    if (reportShown) {
        QObject::connect(&window, &qn::MainWindow::shown, &window, [] {
            std::printf("window-shown-epoch-ms %lld\n", static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
            std::fflush(stdout);
        });
    }
    QObject::connect(&instance, &qn::SingleInstance::activated, &window, [&window] {
        if (window.isVisible()) {
            window.showNormal();
            window.raise();
            window.activateWindow();
        }
    });

    auto paths = std::make_shared<qn::QtPathProvider>();
    qn::Platform::registerPaths(paths);
    qn::Platform::registerScreen(std::make_shared<qn::QtScreenInfo>());
    qn::Platform::registerAppInfo(std::make_shared<qn::QtAppInfo>());
    qn::Platform::registerSecureStore(std::make_shared<qn::KeychainStore>());
    qn::Platform::registerWindowManager(std::make_shared<qn::QtWindowManager>(&window));
    qn::Platform::registerWebViewWindows(std::make_shared<qn::QtWebViewWindowService>());
    qn::Platform::registerClipboard(std::make_shared<qn::QtClipboard>());
    qn::Platform::registerImageCache(std::make_shared<qn::QtImageCache>(paths->applicationSupportDirectory() + QStringLiteral("/image_cache")));
    // Links of our scheme: from later launches, and from this launch's own arguments (kept until the
    // sign-in screen listens).
    auto deepLinks = std::make_shared<qn::DeepLinkService>();
    qn::Platform::registerDeepLinks(deepLinks);
    qn::connectDeepLinks(instance, *deepLinks, arguments);

#ifdef QUENLO_TEST_AUTOMATION
    qn::Automation::startIfRequested(&window);
#endif
    qn::main(arguments);
    const int status = app.exec();

    // Long-lived objects go before the window and the application object they may refer to.
    qn::ServiceRegistry::instance().reset();
    qn::Platform::reset();
    return status;
}
