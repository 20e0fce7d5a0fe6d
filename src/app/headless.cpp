#include "app/headless.h"

#include "app/app.h"
#include "app/event_lines.h"
#include "app/supervision.h"
#include "core/async/spawn.h"
#include "core/async/termination.h"
#include "core/env/app_env.h"
#include "core/injection/service_registry.h"
#include "core/network/proxy_config.h"
#include "core/platform/embedded_web_view.h"
#include "core/platform/platform.h"
#include "core/platform/session_cookies.h"
#include "core/platform/web_engine.h"
#include "core/storage/proxy_store.h"
#include "core/storage/session_file.h"
#include "core/storage/storage_keys.h"
#include "feature/app/presentation/app_controller.h"
#include "feature/node/home_controller.h"
#include "feature/node/node_switch.h"
#include "feature/utils/desktop_webview_utils.h"

#include <QByteArrayList>
#include <QCoreApplication>
#include <QFile>

#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <termios.h>
#include <unistd.h>

namespace qn {

namespace {

// The exit codes of a headless node (the units name them): another node of this data folder runs
// (or the metrics port is taken); its session ended.
constexpr int kExitCannotRun = 1;
constexpr int kExitSessionEnded = 3;

// No embedded web view without a window: its cache has nothing to clear.
class NoWebView final : public EmbeddedWebView {
public:
    QCoro::Task<> clearCache() override { co_return; }
};

std::shared_ptr<EmbeddedWebView> noWebView()
{
    static auto view = std::make_shared<NoWebView>();
    return view;
}

void installNodeSwitch()
{
    // The headless runner holds the node's switch; what it switches is not remembered as the
    // desktop user's choice.
    ServiceRegistry::instance().get<NodeSwitch>().attach(QCoreApplication::instance(), [] { return noWebView(); });
    // First on a signal: the node off and its channel closed (the remote log is flushed after it).
    Termination::addStep(10, []() -> QCoro::Task<> {
        std::printf("stopping: switching the node off\n");
        std::fflush(stdout);
        co_await ServiceRegistry::instance().get<HomeController>().setActive(false, noWebView());
    });
}

// A session file carries the X web session of the computer it was exported on: the job windows
// read X with it, as the desktop app's do.
QCoro::Task<> restoreXWebSession()
{
    std::optional<QString> stored;
    try {
        stored = co_await Platform::secureStore()->read(StorageKeys::xWebSession, StoreOptions::session);
    } catch (const std::exception&) {
        co_return; // a keychain has no such entry to give
    }
    if (!stored)
        co_return;
    const nlohmann::json list = nlohmann::json::parse(stored->toStdString(), nullptr, false);
    QByteArrayList cookies;
    if (list.is_array())
        for (const nlohmann::json& cookie : list)
            if (cookie.is_string())
                cookies.append(QByteArray::fromStdString(cookie.get<std::string>()));
    const int taken = co_await webEngine::addSessionCookies(getUserDataFolderPath(), QUrl(appEnv().twitterWebHost()), cookies);
    std::printf("X web session restored from the session file (%d cookies)\n", taken);
    std::fflush(stdout);
}

QCoro::Task<> headless(ServiceNotifier notifier, SupervisionOptions options)
{
    co_await initApp();
    // The status socket answers from the start (a probe of a node still starting gets an answer).
    auto* supervisor = new Supervisor(std::move(notifier), options, QCoreApplication::instance());
    if (!supervisor->start()) {
        // Queued: this may run before the event loop has started, which would not see an exit.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QCoreApplication::exit(kExitCannotRun); }, Qt::QueuedConnection);
        co_return;
    }
    AppController& session = ServiceRegistry::instance().get<AppController>();
    co_await session.onStart();
    if (!session.state().isLoggedIn || !session.state().twitter) {
        std::fputs("quenlonetwork: no complete session is stored (an identity and a linked X account). Sign in with the desktop "
                   "app first, or start with --session-file FILE made by `quenlonetwork --export-session FILE`.\n",
                   stderr);
        QCoreApplication::exit(2);
        co_return;
    }
    HomeController& home = ServiceRegistry::instance().get<HomeController>();
    new EventLines(home, nullptr, QCoreApplication::instance());
    installNodeSwitch();
    supervisor->watch(home, ServiceRegistry::instance().get<NodeSwitch>());
    // A session that ends (the backend answers 401): the sign-out has stopped the node; the process
    // says why once and ends, with a code of its own for the service manager.
    session.listen(QCoreApplication::instance(), [](const AppState& state) {
        static bool ended = false;
        if (state.appAction != AppAction::successLogout || std::exchange(ended, true))
            return;
        std::fputs("quenlonetwork: the session has ended (the backend no longer accepts it): the node is switched off. Sign in with "
                   "the desktop app and export the session again (--export-session FILE) to renew it.\n",
                   stderr);
        spawn(Termination::terminate(kExitSessionEnded));
    });
    // Which proxy carries the node's connections (its login masked), once its setting is read.
    co_await ProxyStore::loaded();
    std::printf("proxy: %s\n", qPrintable(ProxyConfig::current().routeFor(QUrl(appEnv().baseUrl())).describe()));
    co_await restoreXWebSession();
    co_await home.onStart();
    std::printf("node %s (@%s): switching on\n", qPrintable(home.principalId()), qPrintable(session.state().twitter->screenName));
    std::fflush(stdout);
    ServiceRegistry::instance().get<NodeSwitch>().set(true, NodeSwitch::Remember::no);
}

std::optional<QString> readHidden(const char* prompt)
{
    if (!::isatty(STDIN_FILENO))
        return std::nullopt;
    std::fputs(prompt, stderr);
    termios saved {};
    ::tcgetattr(STDIN_FILENO, &saved);
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    char buffer[1024];
    const bool got = std::fgets(buffer, sizeof buffer, stdin) != nullptr;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    std::fputs("\n", stderr);
    if (!got)
        return std::nullopt;
    return QString::fromLocal8Bit(buffer).trimmed();
}

} // namespace

void runHeadless(ServiceNotifier notifier, SupervisionOptions options) { spawn(headless(std::move(notifier), options)); }

std::optional<QString> takeEnvironmentPassphrase()
{
    constexpr const char* kName = "QUENLO_SESSION_PASSPHRASE";
    char* value = std::getenv(kName);
    if (value == nullptr)
        return std::nullopt;
    QString passphrase = QString::fromLocal8Bit(value);
    // Its bytes go too: the first environment of the process stays where the system put it, and
    // /proc/<pid>/environ shows it whatever unsetenv says.
    volatile char* bytes = value;
    for (size_t i = 0, size = std::strlen(value); i < size; ++i)
        bytes[i] = '\0';
    ::unsetenv(kName);
    return passphrase;
}

std::optional<QString> sessionPassphrase(const std::optional<QString>& fromEnvironment, const std::optional<QString>& file, bool confirm)
{
    if (fromEnvironment)
        return fromEnvironment;
    if (file) {
        QFile f(*file);
        if (!f.open(QIODevice::ReadOnly))
            return std::nullopt;
        return QString::fromUtf8(f.readLine()).trimmed();
    }
    const std::optional<QString> first = readHidden("Passphrase of the session file: ");
    if (!first || !confirm)
        return first;
    const std::optional<QString> second = readHidden("The same passphrase again: ");
    if (second != first) {
        std::fputs("quenlonetwork: the two passphrases differ\n", stderr);
        return std::nullopt;
    }
    return first;
}

QCoro::Task<int> exportSession(QString path, QString passphrase)
{
    const std::shared_ptr<SecureKeyValueStore> store = Platform::secureStore();
    SessionFile::Entries entries;
    QString failure;
    try {
        for (const QString& key : StorageKeys::sessionKeys) {
            const std::optional<QString> value = co_await store->read(key, StoreOptions::session);
            if (value)
                entries.insert(SessionFile::slot(key, StoreOptions::session), *value);
        }
        // The developer switches, and the proxy's password (for a node whose settings file names
        // the same proxy with a login).
        const std::array<QString, 3> defaults{StorageKeys::isBrowserViewEnabled, StorageKeys::isBrowserConsoleEnabled, StorageKeys::proxyPassword};
        for (const QString& key : defaults) {
            const std::optional<QString> value = co_await store->read(key, StoreOptions::defaults);
            if (value)
                entries.insert(SessionFile::slot(key, StoreOptions::defaults), *value);
        }
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "quenlonetwork: the system keychain cannot be read (%s). Export from a desktop session where the keychain is "
                             "unlocked.\n",
                     qPrintable(failure));
        co_return 2;
    }
    const bool complete = entries.contains(SessionFile::slot(StorageKeys::pubKey, StoreOptions::session))
        && entries.contains(SessionFile::slot(StorageKeys::privKey, StoreOptions::session))
        && entries.contains(SessionFile::slot(StorageKeys::twitterSession, StoreOptions::session));
    if (!complete) {
        std::fputs("quenlonetwork: no complete session is stored in the keychain: sign in with the app first\n", stderr);
        co_return 2;
    }
    // The X web session of this computer's browser data, which the node's jobs on X read with (read
    // from the engine's files: the engine itself is not loaded).
    const QByteArrayList cookies = sessionCookies::read(getUserDataFolderPath(), QUrl(appEnv().twitterWebHost()));
    if (!cookies.isEmpty()) {
        nlohmann::json list = nlohmann::json::array();
        for (const QByteArray& cookie : cookies)
            list.push_back(cookie.toStdString());
        entries.insert(SessionFile::slot(StorageKeys::xWebSession, StoreOptions::session), QString::fromStdString(list.dump()));
    }
    const std::expected<void, QString> written = SessionFile::write(path, passphrase, entries);
    if (!written) {
        std::fprintf(stderr, "quenlonetwork: %s\n", qPrintable(written.error()));
        co_return 1;
    }
    std::printf("session written to %s (mode 0600, encrypted)\n", qPrintable(path));
    if (cookies.isEmpty())
        std::fputs("quenlonetwork: this computer's browser holds no X web session, so the exported node will meet X's login wall: "
                   "sign in to X in the desktop app (the X row on the dashboard) and export again\n",
                   stderr);
    co_return 0;
}

} // namespace qn
