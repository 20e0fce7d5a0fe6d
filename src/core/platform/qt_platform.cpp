#include "core/platform/qt_platform.h"

#include "core/async/spawn.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLayout>
#include <QMainWindow>
#include <QPalette>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

namespace qn {

QString QtPathProvider::applicationSupportDirectory() const
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QSize QtScreenInfo::primaryDisplaySize() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize();
}

QString QtAppInfo::version() const { return QCoreApplication::applicationVersion(); }

QtWindowManager::QtWindowManager(QWidget* window)
    : m_window(window)
{
}

QCoro::Task<> QtWindowManager::ensureInitialized()
{
    // The launcher created the window hidden; nothing else to prepare on this platform.
    co_return;
}

void QtWindowManager::waitUntilReadyToShow(WindowOptions options, std::function<QCoro::Task<>()> onReady)
{
    // Ready means: the content mounted in this turn of the event loop has been set up. Apply the
    // options on the next turn, then let the caller show the window.
    QTimer::singleShot(0, m_window, [this, options = std::move(options), onReady = std::move(onReady)] {
        if (!m_window)
            return;
        QWidget* w = m_window;
        if (!options.title.isEmpty())
            w->setWindowTitle(options.title);
        w->setWindowFlag(Qt::Tool, options.skipTaskbar);
        // A transparent background leaves the window's own palette: the root view covers all of it.
        if (options.backgroundColor.alpha() == 255) {
            QPalette palette = w->palette();
            palette.setColor(QPalette::Window, options.backgroundColor);
            w->setPalette(palette);
        }
        if (options.size.isValid())
            w->resize(options.size);
        m_center = options.center;
        if (m_center)
            centre();
        if (onReady)
            spawn(onReady());
    });
}

void QtWindowManager::centre()
{
    QWidget* w = m_window;
    if (const QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen()) {
        const QMargins margins = w->windowHandle() ? w->windowHandle()->frameMargins() : QMargins();
        QRect frame = QRect(QPoint(), w->size()).marginsAdded(margins);
        frame.moveCenter(screen->geometry().center());
        w->move(frame.topLeft());
    }
}

QCoro::Task<> QtWindowManager::show()
{
    if (!m_window)
        co_return;
    m_window->show();
    // The frame's size is known only once the window is shown: centre the whole frame again.
    if (m_center)
        centre();
}

QCoro::Task<> QtWindowManager::focus()
{
    if (m_window) {
        m_window->raise();
        m_window->activateWindow();
    }
    co_return;
}

void QtWindowManager::setRootView(QWidget* view)
{
    if (!m_window)
        return;
    if (auto* main = qobject_cast<QMainWindow*>(m_window.data())) {
        main->setCentralWidget(view);
        return;
    }
    auto* layout = m_window->layout();
    if (!layout) {
        layout = new QVBoxLayout(m_window);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    while (auto* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    layout->addWidget(view);
}

} // namespace qn
