#include "feature/utils/desktop_webview_utils.h"

#include "app/core/platform/path_provider.h"
#include "app/core/platform/platform.h"

namespace qn {

QString getUserDataFolderPath() { return Platform::paths().applicationSupportDirectory() + QStringLiteral("/webview2_userdata"); }

WebViewWindowOptions desktopWebviewOptions(bool visible)
{
    WebViewWindowOptions options;
    options.size = QSize(1366, 1080);
    options.position = QPoint(0, visible ? 0 : -2000);
    options.usePositionAndSize = !visible;
    options.title = QStringLiteral("Quenlo Network");
    options.userDataFolder = getUserDataFolderPath();
    options.visible = visible;
    return options;
}

QCoro::Task<std::shared_ptr<WebViewWindow>> createDesktopWebview(WebViewWindowService& windows, bool visible)
{
    std::shared_ptr<WebViewWindow> window = co_await windows.create(desktopWebviewOptions(visible));
    window->setVisible(visible);
    co_return window;
}

} // namespace qn
