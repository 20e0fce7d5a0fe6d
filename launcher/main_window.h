#pragma once

#include <QMainWindow>

#include <functional>

namespace qn {

// The one main window. Created hidden; the application shows it once its first frame is ready.
// Closing it ends the process, whatever other windows (scraping windows) are open, unless the
// hide-on-close test says to keep running (the node in the tray).
class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

    void setHideOnClose(std::function<bool()> test) { m_hideOnClose = std::move(test); }

signals:
    void shown();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    std::function<bool()> m_hideOnClose;
};

} // namespace qn
