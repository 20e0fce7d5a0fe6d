#include "feature/utils/desktop_webview_utils.h"

#include "core/platform/path_provider.h"
#include "core/platform/platform.h"

namespace qn {

QString getUserDataFolderPath() { return Platform::paths().applicationSupportDirectory() + QStringLiteral("/webview2_userdata"); }

WebViewWindowOptions desktopWebviewOptions(bool visible, bool xSession)
{
    WebViewWindowOptions options;
    options.size = QSize(1366, 1080);
    options.position = QPoint(0, visible ? 0 : -2000);
    options.usePositionAndSize = !visible;
    options.title = QStringLiteral("Quenlo Network");
    options.userDataFolder = xSession ? getUserDataFolderPath() : QString();
    options.visible = visible;
    return options;
}

QCoro::Task<std::shared_ptr<WebViewWindow>> createDesktopWebview(WebViewWindowService& windows, bool visible, bool xSession)
{
    // The service shows the window as the options say.
    WebViewWindowOptions options = desktopWebviewOptions(visible, xSession);
    co_return co_await windows.create(std::move(options));
}

} // namespace qn
