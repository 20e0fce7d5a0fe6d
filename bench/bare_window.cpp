// The yardstick of the launcher benchmark: a bare Qt Widgets main window, reporting when it is shown
// the way the launcher's --report-shown does.
#include <QApplication>
#include <QDateTime>
#include <QMainWindow>

#include <cstdio>

namespace {

class Window final : public QMainWindow {
protected:
    void showEvent(QShowEvent* event) override
    {
        QMainWindow::showEvent(event);
        std::printf("window-shown-epoch-ms %lld\n", static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
        std::fflush(stdout);
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Window window;
    window.resize(1280, 800);
    window.show();
    return app.exec();
}
