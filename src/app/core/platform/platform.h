#pragma once

#include <memory>

namespace qn {

class AppInfo;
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

    [[nodiscard]] static PathProvider& paths();
    [[nodiscard]] static ScreenInfo& screen();
    [[nodiscard]] static WindowManager& windowManager();
    [[nodiscard]] static AppInfo& appInfo();
    [[nodiscard]] static std::shared_ptr<SecureKeyValueStore> secureStore();
    [[nodiscard]] static std::shared_ptr<WebViewWindowService> webViewWindows();

    // Drops every registration (tests, and the launcher at exit before the application object goes).
    static void reset();
};

} // namespace qn
