#pragma once

#include "core/platform/app_info.h"
#include "core/platform/path_provider.h"
#include "core/platform/screen_info.h"
#include "core/platform/window_manager.h"

#include <QPointer>

namespace qn {

// Qt implementations of the platform services, registered by the launcher.

class QtPathProvider final : public PathProvider {
public:
    [[nodiscard]] QString applicationSupportDirectory() const override;
};

class QtScreenInfo final : public ScreenInfo {
public:
    [[nodiscard]] QSize primaryDisplaySize() const override;
};

class QtAppInfo final : public AppInfo {
public:
    [[nodiscard]] QString version() const override;
};

class QtWindowManager final : public WindowManager {
public:
    explicit QtWindowManager(QWidget* window);

    [[nodiscard]] QCoro::Task<> ensureInitialized() override;
    void waitUntilReadyToShow(WindowOptions options, std::function<QCoro::Task<>()> onReady) override;
    [[nodiscard]] QCoro::Task<> show() override;
    [[nodiscard]] QCoro::Task<> focus() override;
    void setRootView(QWidget* view) override;
    [[nodiscard]] QWidget* window() const override { return m_window; }

private:
    void centre();

    QPointer<QWidget> m_window;
    bool m_center = false;
};

} // namespace qn
