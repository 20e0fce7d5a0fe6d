#include "app/crash_capture.h"

#include "core/crash_report.h"
#include "core/async/spawn.h"
#include "core/diagnostics/file_logger.h"
#include "core/stack_trace.h"

#include <QEvent>
#include <QWidget>

namespace qn {

namespace {

bool& eventListener()
{
    static bool installed = false;
    return installed;
}

} // namespace

void CrashCapture::recordUncaught(const std::exception_ptr& error) { CrashReport::recordUncaught(error); }

void CrashCapture::handleEventException(QObject* receiver, const QEvent* event, const std::exception_ptr& error)
{
    if (const CrashReport::ToolkitHook& toolkit = CrashReport::toolkitHook(); toolkit && isWidgetBuildEvent(receiver, event)) {
        toolkit(exceptionText(error), currentStackTrace(2));
        return;
    }
    if (eventListener()) {
        recordUncaught(error);
        return;
    }
    if (const CrashReport::PlatformHook& platform = CrashReport::platformHook())
        (void)platform(exceptionText(error), currentStackTrace(2));
    // Without any hook the error is dropped: the application never ends because of it.
}

void CrashCapture::installEventErrorListener() { eventListener() = true; }

bool CrashCapture::eventErrorListenerInstalled() { return eventListener(); }

void CrashCapture::setToolkitHook(ToolkitHook hook) { CrashReport::setToolkitHook(std::move(hook)); }

void CrashCapture::setPlatformHook(PlatformHook hook) { CrashReport::setPlatformHook(std::move(hook)); }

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

void CrashCapture::reset()
{
    eventListener() = false;
    CrashReport::reset();
}

} // namespace qn
