#pragma once

#include <memory>

namespace qn {

class AppInfo;
class AppSettings;
class StartAtLogin;
class SystemEvents;
class Clipboard;
class DeepLinkService;
class ImageCache;
class PathProvider;
class ScreenInfo;
class SecureKeyValueStore;
class WebViewWindowService;
class WindowManager;

// The platform services that the launcher (or a test) registers before the application runs.
// Looking up one that was not registered throws std::logic_error.
class Platform {
public:
    static void registerPaths(std::shared_ptr<PathProvider> service);
    static void registerScreen(std::shared_ptr<ScreenInfo> service);
    static void registerWindowManager(std::shared_ptr<WindowManager> service);
    static void registerAppInfo(std::shared_ptr<AppInfo> service);
    static void registerSecureStore(std::shared_ptr<SecureKeyValueStore> service);
    static void registerWebViewWindows(std::shared_ptr<WebViewWindowService> service);
    static void registerClipboard(std::shared_ptr<Clipboard> service);
    static void registerImageCache(std::shared_ptr<ImageCache> service);
    static void registerDeepLinks(std::shared_ptr<DeepLinkService> service);
    static void registerSettings(std::shared_ptr<AppSettings> service);
    static void registerStartAtLogin(std::shared_ptr<StartAtLogin> service);
    static void registerSystemEvents(std::shared_ptr<SystemEvents> service);

    [[nodiscard]] static PathProvider& paths();
    [[nodiscard]] static ScreenInfo& screen();
    [[nodiscard]] static WindowManager& windowManager();
    [[nodiscard]] static AppInfo& appInfo();
    [[nodiscard]] static std::shared_ptr<SecureKeyValueStore> secureStore();
    [[nodiscard]] static std::shared_ptr<WebViewWindowService> webViewWindows();
    [[nodiscard]] static Clipboard& clipboard();
    [[nodiscard]] static ImageCache& imageCache();
    [[nodiscard]] static DeepLinkService& deepLinks();
    [[nodiscard]] static AppSettings& settings();
    // The start-at-login switch, or null where the platform has none.
    [[nodiscard]] static StartAtLogin* startAtLogin();
    // What the system tells of sleep and networks, or null where nobody registered it.
    [[nodiscard]] static SystemEvents* systemEvents();

    // Drops every registration (tests, and the launcher at exit before the application object goes).
    static void reset();
};

} // namespace qn
