#include "app/application.h"

#include "app/crash_capture.h"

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

} // namespace qn
