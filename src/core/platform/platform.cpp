#include "core/platform/platform.h"

#include "core/platform/app_info.h"
#include "core/platform/start_at_login.h"
#include "core/platform/clipboard.h"
#include "core/platform/deep_links.h"
#include "core/platform/image_cache.h"
#include "core/platform/path_provider.h"
#include "core/platform/screen_info.h"
#include "core/platform/secure_key_value_store.h"
#include "core/platform/web_view_window.h"
#include "core/platform/window_manager.h"

#include <stdexcept>
#include <string>

namespace qn {

namespace {

struct Services {
    std::shared_ptr<PathProvider> paths;
    std::shared_ptr<ScreenInfo> screen;
    std::shared_ptr<WindowManager> windowManager;
    std::shared_ptr<AppInfo> appInfo;
    std::shared_ptr<SecureKeyValueStore> secureStore;
    std::shared_ptr<WebViewWindowService> webViewWindows;
    std::shared_ptr<Clipboard> clipboard;
    std::shared_ptr<ImageCache> imageCache;
    std::shared_ptr<DeepLinkService> deepLinks;
    std::shared_ptr<AppSettings> settings;
    std::shared_ptr<StartAtLogin> startAtLogin;
    std::shared_ptr<SystemEvents> systemEvents; // its deleter comes with it: no definition needed here
};

Services& services()
{
    static Services s;
    return s;
}

template <typename T>
T& require(const std::shared_ptr<T>& service, const char* name)
{
    if (!service)
        throw std::logic_error(std::string("Platform service not registered: ") + name);
    return *service;
}

} // namespace

void Platform::registerPaths(std::shared_ptr<PathProvider> service) { services().paths = std::move(service); }
void Platform::registerScreen(std::shared_ptr<ScreenInfo> service) { services().screen = std::move(service); }
void Platform::registerWindowManager(std::shared_ptr<WindowManager> service) { services().windowManager = std::move(service); }
void Platform::registerAppInfo(std::shared_ptr<AppInfo> service) { services().appInfo = std::move(service); }
void Platform::registerSecureStore(std::shared_ptr<SecureKeyValueStore> service) { services().secureStore = std::move(service); }
void Platform::registerWebViewWindows(std::shared_ptr<WebViewWindowService> service) { services().webViewWindows = std::move(service); }

void Platform::registerClipboard(std::shared_ptr<Clipboard> service) { services().clipboard = std::move(service); }
void Platform::registerImageCache(std::shared_ptr<ImageCache> service) { services().imageCache = std::move(service); }
void Platform::registerDeepLinks(std::shared_ptr<DeepLinkService> service) { services().deepLinks = std::move(service); }
void Platform::registerSettings(std::shared_ptr<AppSettings> service) { services().settings = std::move(service); }
void Platform::registerStartAtLogin(std::shared_ptr<StartAtLogin> service) { services().startAtLogin = std::move(service); }
void Platform::registerSystemEvents(std::shared_ptr<SystemEvents> service) { services().systemEvents = std::move(service); }
SystemEvents* Platform::systemEvents() { return services().systemEvents.get(); }

PathProvider& Platform::paths() { return require(services().paths, "paths"); }
ScreenInfo& Platform::screen() { return require(services().screen, "screen"); }
WindowManager& Platform::windowManager() { return require(services().windowManager, "window manager"); }
AppInfo& Platform::appInfo() { return require(services().appInfo, "app info"); }
Clipboard& Platform::clipboard() { return require(services().clipboard, "clipboard"); }
ImageCache& Platform::imageCache() { return require(services().imageCache, "image cache"); }
DeepLinkService& Platform::deepLinks() { return require(services().deepLinks, "deep links"); }
AppSettings& Platform::settings() { return require(services().settings, "settings"); }
StartAtLogin* Platform::startAtLogin() { return services().startAtLogin.get(); }

std::shared_ptr<SecureKeyValueStore> Platform::secureStore()
{
    (void)require(services().secureStore, "secure store");
    return services().secureStore;
}

std::shared_ptr<WebViewWindowService> Platform::webViewWindows()
{
    (void)require(services().webViewWindows, "web-view windows");
    return services().webViewWindows;
}

void Platform::reset() { services() = Services{}; }

} // namespace qn
