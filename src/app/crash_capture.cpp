#include "app/crash_capture.h"

#include "app/core/async/spawn.h"
#include "app/core/logger/file_logger.h"
#include "app/core/stack_trace.h"

#include <QEvent>
#include <QWidget>

namespace qn {

namespace {

struct Hooks {
    bool eventListener = false;
    CrashCapture::ToolkitHook toolkit;
    CrashCapture::PlatformHook platform;
};

Hooks& hooks()
{
    static Hooks h;
    return h;
}

} // namespace

void CrashCapture::recordUncaught(const std::exception_ptr& error)
{
    // logCrash never throws, so this cannot come back here.
    spawn(FileLogger::logCrash(exceptionText(error), currentStackTrace(2)));
}

void CrashCapture::handleEventException(QObject* receiver, const QEvent* event, const std::exception_ptr& error)
{
    const Hooks& h = hooks();
    if (h.toolkit && isWidgetBuildEvent(receiver, event)) {
        h.toolkit(exceptionText(error), currentStackTrace(2));
        return;
    }
    if (h.eventListener) {
        recordUncaught(error);
        return;
    }
    if (h.platform)
        (void)h.platform(exceptionText(error), currentStackTrace(2));
    // Without any hook the error is dropped: the application never ends because of it.
}

void CrashCapture::installEventErrorListener() { hooks().eventListener = true; }

bool CrashCapture::eventErrorListenerInstalled() { return hooks().eventListener; }

void CrashCapture::setToolkitHook(ToolkitHook hook) { hooks().toolkit = std::move(hook); }

void CrashCapture::setPlatformHook(PlatformHook hook) { hooks().platform = std::move(hook); }

bool CrashCapture::isWidgetBuildEvent(QObject* receiver, const QEvent* event)
{
    if (!event || !receiver || !receiver->isWidgetType())
        return false;
    switch (event->type()) {
    case QEvent::Paint:
    case QEvent::UpdateRequest:
    case QEvent::LayoutRequest:
    case QEvent::Resize:
    case QEvent::Polish:
    case QEvent::PolishRequest:
    case QEvent::Show:
    case QEvent::StyleChange:
    case QEvent::FontChange:
    case QEvent::PaletteChange:
        return true;
    default:
        return false;
    }
}

void CrashCapture::reset() { hooks() = Hooks{}; }

} // namespace qn
