#pragma once

#include "core/platform/web_view_window.h"

#include <QByteArrayList>
#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class QWidget;

namespace qn {

class EmbeddedWebView;

// The web engine's part of the application, as the rest of it sees it. The engine (Chromium, its
// libraries and Qt Quick with them) is a library of its own, AppWebEngine, that is loaded when the
// first web view is wanted: an app that shows none, such as one at its start screen, never maps it,
// and starts faster.
class WebEngineModule {
public:
    virtual ~WebEngineModule() = default;

    // The windows that scraping jobs run in.
    [[nodiscard]] virtual std::shared_ptr<WebViewWindowService> createWindowService() = 0;

    // The X sign-in sheet's web view: loads `url`; the application's callback address goes to
    // `onCallback` instead of being loaded; `onClose` when the user cancels on X's login page;
    // `onSignedIn` when the user signed in on X's login flow and X went on to its own pages.
    [[nodiscard]] virtual QWidget* createXSignInView(const QString& url, std::function<void(const QString& callbackUrl)> onCallback,
                                                     std::function<void()> onClose, std::function<void()> onSignedIn, QWidget* parent) = 0;

    // The home page's embedded web view, set up and loading its start page. The widget and its
    // node-worker side are one object.
    struct HomeView {
        QWidget* widget = nullptr;
        EmbeddedWebView* web = nullptr;
    };
    [[nodiscard]] virtual HomeView createHomeView(QWidget* parent) = 0;

    // Erases the browser data kept in `folder` (the X web session: cookies, storage, cache), in
    // the engine and on disk; see webEngine::eraseBrowserData.
    virtual QCoro::Task<bool> eraseBrowserData(QString folder) = 0;

    // Puts `cookies` (full raw forms, as sessionCookies::read gives them) into the profile of `folder`, for
    // `origin`'s host and its subdomains only. How many it took.
    virtual QCoro::Task<int> addSessionCookies(QString folder, QUrl origin, QByteArrayList cookies) = 0;

    // Runs `script` in `widget` when it is a web view and hands the value to `done` as text;
    // false when it is not one.
    virtual bool runScript(QWidget* widget, const QString& script, std::function<void(const QString& value)> done) = 0;

    // The way out of the process: lets go of what the engine keeps for the process's life (the
    // profiles pinned by a restored session), so that every profile ends before the application
    // object, once its windows have gone.
    virtual void shutdown() = 0;
};

// The engine could not be loaded (its library is missing or broken).
class WebEngineUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A profile whose browser data is being erased (after a sign-out) is not handed out until it has
// ended and its folder is gone.
class BrowserDataErasing : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The engine is not started: its renderers' sandbox cannot run here (see RendererSandbox).
class RendererSandboxUnavailable : public WebEngineUnavailable {
public:
    using WebEngineUnavailable::WebEngineUnavailable;
};

namespace webEngine {

// The engine's process-wide settings; call before the application object is made. Loads nothing.
void prepare();

// Makes `scheme` known to the engine (before its first page): handed to it when it loads.
void registerScheme(const QString& scheme);

// The engine, loaded at the first call. Throws WebEngineUnavailable when it cannot be loaded, and
// RendererSandboxUnavailable when it must not be: where its sandbox cannot run.
[[nodiscard]] WebEngineModule& module();

// Why no job page may be opened here (the sandbox cannot run; said in the log once); none when
// they may.
[[nodiscard]] std::optional<QString> pagesRefused();

// Whether the engine has been loaded (nothing is loaded to answer).
[[nodiscard]] bool isLoaded();

// A window service that loads the engine at its first window.
[[nodiscard]] std::shared_ptr<WebViewWindowService> windowService();

// Erases the browser data kept in `folder`: with the engine loaded, in its profile and on disk;
// without it, on disk, without loading it. True when the folder is gone; when it could not be
// removed (a profile still holding it that does not let go), it is removed before the folder is
// next used, in this run or the next.
QCoro::Task<bool> eraseBrowserData(QString folder);

// Restores an X web session carried from another machine (a session file; sessionCookies::read
// gives it, without the engine) into `folder`'s profile; how many cookies it took (0 without the engine).
QCoro::Task<int> addSessionCookies(QString folder, QUrl origin, QByteArrayList cookies);

// Removes `folder` now; when that fails, marks it so that finishErase removes it before its next use.
bool removeBrowserFolder(const QString& folder);
// Marks `folder` for finishErase.
void markForErase(const QString& folder);
// Removes a folder that an earlier erase could not.
void finishErase(const QString& folder);

// The schemes registered so far (the library registers them with the engine as it loads).
[[nodiscard]] QStringList registeredSchemes();

} // namespace webEngine

} // namespace qn

// The library's entry point: the module, made once.
extern "C" qn::WebEngineModule* quenloWebEngineModule();
