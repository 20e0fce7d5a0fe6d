#pragma once

#include <QCoroTask>
#include <QStringList>
#include <QWidget>

namespace qn {

// Registers the application's URL scheme with the web engine (handed to it when it loads). Call
// before the first web view.
void registerUrlSchemes();

// The application library's entry point: sets up crash capture, fills the service registry,
// installs the logging hooks, configures the loading overlay, sizes and shows the main window and
// mounts the root view. Returns without waiting for the start-up work, which runs on the event loop.
void main(const QStringList& arguments);

// The start-up's first part: registry, logging hooks, loading overlay.
QCoro::Task<> initApp();

// The start-up work that main() starts; exposed so that tests can wait for it.
QCoro::Task<> runApp(QStringList arguments);

class Navigator;

// The root application view: the shell that every page lives in (theme, fonts, navigation), with the
// loading overlay above the pages. Its first route is the root view AppPage, unless a test gives
// another page.
class MyApp final : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize kMinimumSize{360, 560};

    explicit MyApp(QWidget* home = nullptr, QWidget* parent = nullptr);

    // Replaces the first route of the navigation.
    void setHome(QWidget* page);
    [[nodiscard]] QWidget* home() const;
    [[nodiscard]] Navigator* navigator() const { return m_navigator; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    Navigator* m_navigator = nullptr;
};

} // namespace qn
