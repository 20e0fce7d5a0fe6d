#pragma once

#include <QColor>
#include <QCoroTask>
#include <QSize>
#include <QString>

#include <functional>

class QWidget;

namespace qn {

struct WindowOptions {
    QSize size;
    bool center = false;
    QColor backgroundColor = Qt::transparent;
    bool skipTaskbar = false;
    QString title;
};

// The main window, as the application library sees it.
class WindowManager {
public:
    virtual ~WindowManager() = default;

    [[nodiscard]] virtual QCoro::Task<> ensureInitialized() = 0;
    // Applies `options` once the window can be shown, then runs `onReady` (started, not awaited).
    virtual void waitUntilReadyToShow(WindowOptions options, std::function<QCoro::Task<>()> onReady) = 0;
    [[nodiscard]] virtual QCoro::Task<> show() = 0;
    [[nodiscard]] virtual QCoro::Task<> focus() = 0;
    // Makes `view` the window's content; the window takes ownership.
    virtual void setRootView(QWidget* view) = 0;
    [[nodiscard]] virtual QWidget* window() const = 0;
};

} // namespace qn
