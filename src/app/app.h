#pragma once

#include <QCoroTask>
#include <QStringList>
#include <QWidget>

namespace qn {

// The application library's entry point: sets up crash capture, fills the service registry,
// installs the logging hooks, configures the loading overlay, sizes and shows the main window and
// mounts the root view. Returns without waiting for the start-up work, which runs on the event loop.
void main(const QStringList& arguments);

// The start-up's first part: registry, logging hooks, loading overlay.
QCoro::Task<> initApp();

// The start-up work that main() starts; exposed so that tests can wait for it.
QCoro::Task<> runApp(QStringList arguments);

// The root application view: the shell that every page lives in, with the loading overlay above them.
class MyApp final : public QWidget {
    Q_OBJECT
public:
    explicit MyApp(QWidget* parent = nullptr);

    // Replaces the page that the shell shows (the root view of the navigation).
    void setHome(QWidget* page);
    [[nodiscard]] QWidget* home() const { return m_home; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_home = nullptr;
};

} // namespace qn
