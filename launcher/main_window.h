#pragma once

#include <QMainWindow>

namespace qn {

// The one main window. Created hidden; the application shows it once its first frame is ready.
// Closing it ends the process, whatever other windows (scraping windows) are open.
class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

signals:
    void shown();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
};

} // namespace qn
