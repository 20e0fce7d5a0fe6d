#pragma once

#include "core/crash_report.h"

#include <QString>

#include <exception>
#include <functional>

class QEvent;
class QObject;

namespace qn {

// Where uncaught errors go. Every route keeps the process running:
//  1. an exception escaping a task started with spawn()         -> crash record
//  2. an exception escaping an event handler (Application::notify), once the listener is installed
//                                                                 -> crash record
//  3. an exception while a widget paints or lays itself out     -> toolkit hook (console dump + error-log entry)
//  4. anything else                                             -> platform hook (reported handled, not logged)
class CrashCapture {
public:
    using ToolkitHook = CrashReport::ToolkitHook;
    using PlatformHook = CrashReport::PlatformHook;

    // Route 1.
    static void recordUncaught(const std::exception_ptr& error);
    // Called by Application::notify for an exception that escaped the delivery of `event`.
    static void handleEventException(QObject* receiver, const QEvent* event, const std::exception_ptr& error);

    // Route 2 is off until the start-up installs it.
    static void installEventErrorListener();
    [[nodiscard]] static bool eventErrorListenerInstalled();

    static void setToolkitHook(ToolkitHook hook);
    static void setPlatformHook(PlatformHook hook);

    // Whether an event of this type sent to this receiver is part of building, laying out or
    // painting a widget.
    [[nodiscard]] static bool isWidgetBuildEvent(QObject* receiver, const QEvent* event);

    // Back to the state before start-up (tests).
    static void reset();
};

} // namespace qn
