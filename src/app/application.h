#pragma once

#include <QApplication>

namespace qn {

// The process's application object. It is the last net of the crash capture: no exception that
// escapes an event handler leaves the event loop.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

protected:
    // Links of the application's URL scheme opened on macOS arrive as file-open events; they go to
    // the deep-link service like the links of a later launch.
    bool event(QEvent* event) override;
};

} // namespace qn
