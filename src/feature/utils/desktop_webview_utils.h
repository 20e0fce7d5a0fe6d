#pragma once

#include "core/platform/web_view_window.h"

#include <QCoroTask>
#include <QString>

#include <memory>

namespace qn {

// Where the scraping windows keep their browser data: the support directory's "webview2_userdata".
[[nodiscard]] QString getUserDataFolderPath();

// A scraping window: 1366 × 1080, titled "Quenlo Network"; off-screen at (0, −2000) unless
// `visible`, when the platform places it.
[[nodiscard]] WebViewWindowOptions desktopWebviewOptions(bool visible);
[[nodiscard]] QCoro::Task<std::shared_ptr<WebViewWindow>> createDesktopWebview(WebViewWindowService& windows, bool visible);

} // namespace qn
