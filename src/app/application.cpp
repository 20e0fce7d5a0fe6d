#include "app/application.h"

#include "core/platform/deep_links.h"
#include "core/platform/platform.h"
#include "app/crash_capture.h"

#include <QFileOpenEvent>

namespace qn {

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        CrashCapture::handleEventException(receiver, event, std::current_exception());
        return false;
    }
}

bool Application::event(QEvent* event)
{
    if (event->type() == QEvent::FileOpen) {
        const QUrl link = static_cast<QFileOpenEvent*>(event)->url();
        try {
            if (!link.isLocalFile())
                Platform::deepLinks().deliver(link);
        } catch (const std::logic_error&) {
            // No deep-link service yet (a very early event): the link has nowhere to go.
        }
        return true;
    }
    return QApplication::event(event);
}

} // namespace qn
