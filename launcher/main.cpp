// The launcher: creates the application object and the hidden main window, registers the platform
// services and starts the application library.

#include "main_window.h"
#ifdef QUENLO_TEST_AUTOMATION
#include "automation.h"
#endif
#include "data_folder_lock.h"
#include "node_commands.h"
#include "single_instance.h"

#include "app/app.h"
#include "app/application.h"
#include "core/env/app_env.h"
#include "core/injection/service_registry.h"
#include "core/platform/deep_links.h"
#include "core/platform/keychain_store.h"
#include "core/platform/platform.h"
#include "core/platform/qt_platform.h"
#include "core/platform/qt_services.h"
#include "core/platform/web_engine.h"
#include "core/platform/start_at_login.h"
#include "core/shutdown.h"
#include "core/async/spawn.h"
#include "core/async/termination.h"
#include "core/storage/app_settings.h"
#include "core/storage/session_file.h"
#include "app/headless.h"
#include "core/platform/qt_system_events.h"
#include "app/translations.h"
#include "app/tray/node_tray.h"

#include <QDateTime>
#include <QStandardPaths>

#include <cstdio>
#include <cstring>
#include <expected>
#include <optional>

namespace {

// "--name VALUE" among the arguments (removed from them), or none.
std::optional<QString> takeOption(QStringList& arguments, const QString& name)
{
    const qsizetype at = arguments.indexOf(name);
    if (at < 0 || at + 1 >= arguments.size())
        return std::nullopt;
    const QString value = arguments.at(at + 1);
    arguments.remove(at, 2);
    return value;
}

bool hasFlag(int argc, char** argv, const char* flag)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], flag) == 0)
            return true;
    return false;
}

void registerCommonServices(const std::shared_ptr<qn::QtPathProvider>& paths)
{
    qn::Platform::registerPaths(paths);
    qn::Platform::registerScreen(std::make_shared<qn::QtScreenInfo>());
    qn::Platform::registerAppInfo(std::make_shared<qn::QtAppInfo>());
    qn::Platform::registerWebViewWindows(qn::webEngine::windowService());
    qn::Platform::registerClipboard(std::make_shared<qn::QtClipboard>());
    qn::Platform::registerImageCache(std::make_shared<qn::QtImageCache>(paths->applicationSupportDirectory() + QStringLiteral("/image_cache")));
    qn::Platform::registerSettings(std::make_shared<qn::AppSettings>());
    qn::Platform::registerSystemEvents(std::make_shared<qn::QtSystemEvents>());
    // The texts in the system's language where the app has a translation for it.
    qn::installTranslations(QLocale::system());
}

// "--name N" as a number within [low, high]: none when absent, an error text when not such a number.
std::expected<std::optional<int>, QString> takeNumber(QStringList& arguments, const QString& name, int low, int high)
{
    if (arguments.contains(name) && arguments.indexOf(name) + 1 >= arguments.size())
        return std::unexpected(name + QStringLiteral(" needs a value"));
    const std::optional<QString> text = takeOption(arguments, name);
    if (!text)
        return std::nullopt;
    bool numeric = false;
    const int value = text->toInt(&numeric);
    if (!numeric || value < low || value > high)
        return std::unexpected(QStringLiteral("%1 takes a number from %2 to %3, not \"%4\"").arg(name).arg(low).arg(high).arg(text->left(40)));
    return value;
}


// Whether this process may run the node on the user's data folder; says why not on standard error.
bool claimDataFolder(qn::DataFolderLock& lock)
{
    if (lock.claim())
        return true;
    std::fprintf(stderr, "quenlonetwork: %s\n", qPrintable(lock.refusal()));
    return false;
}

// The node without a window; exit code 2 when its session cannot be had, 1 when another node runs
// on its data folder.
int runHeadless(qn::Application& app, QStringList arguments, qn::ServiceNotifier notifier, const std::optional<QString>& environmentPassphrase)
{
    qn::DataFolderLock dataFolder(qn::QtPathProvider().applicationSupportDirectory());
    if (!claimDataFolder(dataFolder))
        return qn::DataFolderLock::kExitTaken;
    const std::optional<QString> sessionFile = takeOption(arguments, QStringLiteral("--session-file"));
    const std::optional<QString> passphraseFile = takeOption(arguments, QStringLiteral("--passphrase-file"));
    const auto metricsPort = takeNumber(arguments, QStringLiteral("--metrics-port"), 1, 65535);
    const auto drainTimeout = takeNumber(arguments, QStringLiteral("--drain-timeout"), 0, 3600);
    for (const auto* bad : {&metricsPort, &drainTimeout})
        if (!*bad) {
            std::fprintf(stderr, "quenlonetwork: %s\n", qPrintable(bad->error()));
            return 2;
        }
    qn::SupervisionOptions options;
    if (*metricsPort)
        options.metricsPort = static_cast<quint16>(**metricsPort);
    if (*drainTimeout)
        options.drainTimeout = std::chrono::seconds(**drainTimeout);
    registerCommonServices(std::make_shared<qn::QtPathProvider>());
    qn::Platform::registerDeepLinks(std::make_shared<qn::DeepLinkService>());
    if (sessionFile) {
        const std::optional<QString> passphrase = qn::sessionPassphrase(environmentPassphrase, passphraseFile, false);
        if (!passphrase) {
            std::fputs("quenlonetwork: the session file needs its passphrase (QUENLO_SESSION_PASSPHRASE or --passphrase-file)\n", stderr);
            return 2;
        }
        const auto entries = qn::SessionFile::read(*sessionFile, *passphrase);
        if (!entries) {
            std::fprintf(stderr, "quenlonetwork: %s\n", qPrintable(entries.error()));
            return 2;
        }
        qn::Platform::registerSecureStore(std::make_shared<qn::SessionFileStore>(*entries));
    } else {
        qn::Platform::registerSecureStore(std::make_shared<qn::KeychainStore>());
    }
    qn::runHeadless(std::move(notifier), options);
    const int status = app.exec();
    // After the event loop, before the application object: what is open closes in order.
    qn::Shutdown::run();
    qn::ServiceRegistry::instance().reset();
    qn::Platform::reset();
    return status;
}

int exportSession(qn::Application& app, const QString& path, const std::optional<QString>& passphraseFile,
                  const std::optional<QString>& environmentPassphrase)
{
    const std::optional<QString> passphrase = qn::sessionPassphrase(environmentPassphrase, passphraseFile, true);
    if (!passphrase) {
        std::fputs("quenlonetwork: a passphrase is needed (a terminal, QUENLO_SESSION_PASSPHRASE or --passphrase-file)\n", stderr);
        return 2;
    }
    registerCommonServices(std::make_shared<qn::QtPathProvider>());
    qn::Platform::registerSecureStore(std::make_shared<qn::KeychainStore>());
    int status = 1;
    qn::spawn([](QString file, QString pass, int& result) -> QCoro::Task<> {
        result = co_await qn::exportSession(std::move(file), std::move(pass));
        QCoreApplication::exit(0);
    }(path, *passphrase, status));
    app.exec();
    qn::Shutdown::run();
    qn::Platform::reset();
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    // The version needs no application object, so no display and no keychain either.
    if (hasFlag(argc, argv, "--version")) {
        std::printf("quenlonetwork %s (Qt %s)\n", QUENLO_VERSION, qVersion());
        return 0;
    }
    // The commands beside a running node need neither a display nor the engine.
    if (argc > 1 && qn::isNodeCommand(argv[1])) {
        QCoreApplication::setApplicationName(QStringLiteral("quenlonetwork"));
        QCoreApplication core(argc, argv);
        return qn::runNodeCommand(QCoreApplication::arguments().mid(1)).value_or(2);
    }
    // The session file's passphrase, read once and gone from the environment before any thread or
    // helper process (the web engine's) is there to inherit it.
    const std::optional<QString> environmentPassphrase = qn::takeEnvironmentPassphrase();
    // Without a window there is no need for a display.
    const bool headless = hasFlag(argc, argv, "--headless");
    // The service manager's settings, taken (and removed from the environment) before any helper
    // process can inherit them.
    qn::ServiceNotifier notifier = headless ? qn::ServiceNotifier::fromEnvironment() : qn::ServiceNotifier();
    const bool exporting = hasFlag(argc, argv, "--export-session");
    if ((headless || exporting) && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qn::webEngine::prepare();
    qn::registerUrlSchemes();
    QCoreApplication::setApplicationName(QStringLiteral("quenlonetwork"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUENLO_VERSION));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Quenlo Network"));
    QGuiApplication::setDesktopFileName(QStringLiteral(QUENLO_APP_ID));

    qn::Application app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    // Benchmarks ask for the moment the window is first shown, on standard output.
    const bool reportShown = arguments.removeAll(QStringLiteral("--report-shown")) > 0;
    if (exporting) {
        const std::optional<QString> passphraseFile = takeOption(arguments, QStringLiteral("--passphrase-file"));
        const std::optional<QString> path = takeOption(arguments, QStringLiteral("--export-session"));
        if (!path) {
            std::fputs("usage: quenlonetwork --export-session FILE [--passphrase-file FILE]\n", stderr);
            return 2;
        }
        return exportSession(app, *path, passphraseFile, environmentPassphrase);
    }
    // From here on SIGINT and SIGTERM end the event loop in order (whatever has started by then),
    // and the teardown below closes what is open, the activity database among it.
    qn::Termination::install();
    if (headless) {
        arguments.removeAll(QStringLiteral("--headless"));
        return runHeadless(app, arguments, std::move(notifier), environmentPassphrase);
    }

    QString runtimeDir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtimeDir.isEmpty())
        runtimeDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    qn::SingleInstance instance(runtimeDir, qn::appEnv().deepLinkScheme());
    if (!instance.claim()) {
        if (!instance.forward(arguments))
            std::fputs("quenlonetwork: another instance holds the lock but does not answer\n", stderr);
        return 0;
    }
    // One node per data folder: a headless node of this user may hold it (a second desktop app of
    // this user has handed its links to the first above). Started from a menu, the app has no
    // terminal to say so on: a message window says who holds the folder before the app exits.
    qn::DataFolderLock dataFolder(qn::QtPathProvider().applicationSupportDirectory());
    if (!claimDataFolder(dataFolder)) {
        qn::installTranslations(QLocale::system());
        return qn::refuseDesktopLaunch(dataFolder, qn::platformShowsWindows(QGuiApplication::platformName()));
    }

    qn::MainWindow window;
    if (reportShown) {
        QObject::connect(&window, &qn::MainWindow::shown, &window, [] {
            std::printf("window-shown-epoch-ms %lld\n", static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
            std::fflush(stdout);
        });
    }
    QObject::connect(&instance, &qn::SingleInstance::activated, &window, [&window] {
        // A later launch brings the window forward, also from the tray.
        if (window.isVisible() || qn::NodeTray::keepsRunning()) {
            window.showNormal();
            window.raise();
            window.activateWindow();
        }
    });
    window.setHideOnClose([] { return qn::NodeTray::keepsRunning(); });

    registerCommonServices(std::make_shared<qn::QtPathProvider>());
    qn::Platform::registerSecureStore(std::make_shared<qn::KeychainStore>());
    qn::Platform::registerWindowManager(std::make_shared<qn::QtWindowManager>(&window));
#ifdef Q_OS_MACOS
    qn::Platform::registerStartAtLogin(std::make_shared<qn::LaunchAgentLoginItem>(QCoreApplication::applicationFilePath(), QStringLiteral(QUENLO_APP_ID)));
#else
    qn::Platform::registerStartAtLogin(std::make_shared<qn::XdgAutostart>(QCoreApplication::applicationFilePath(), QStringLiteral(QUENLO_APP_ID)));
#endif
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

    // The screens go first, while the services they use are there (the home page switches the node
    // off as it goes); then the long-lived objects, before the window and the application object
    // they may refer to.
    delete window.takeCentralWidget();
    qn::Shutdown::run();
    qn::ServiceRegistry::instance().reset();
    qn::Platform::reset();
    return status;
}
