#pragma once

#include "core/platform/web_view_window.h"

#include <QCoroTask>
#include <QString>

#include <memory>

namespace qn {

// Where the browser keeps the X web session (cookies, storage, cache), which the X login sheet and
// the scraping windows of X's pages share: the support directory's "webview2_userdata".
[[nodiscard]] QString getUserDataFolderPath();

// A scraping window: 1366 × 1080, titled "Quenlo Network"; off-screen at (0, −2000) unless
// `visible`, when the platform places it. With `xSession` its browser data is the X session's
// folder; without, it keeps nothing (pages of other sites get no X cookies to use).
[[nodiscard]] WebViewWindowOptions desktopWebviewOptions(bool visible, bool xSession = true);
[[nodiscard]] QCoro::Task<std::shared_ptr<WebViewWindow>> createDesktopWebview(WebViewWindowService& windows, bool visible, bool xSession = true);

} // namespace qn
