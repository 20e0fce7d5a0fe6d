#include "main_window.h"

#include <QCloseEvent>
#include <QCoreApplication>

namespace qn {

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Quenlo Network"));
    setAttribute(Qt::WA_QuitOnClose);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (m_hideOnClose && m_hideOnClose()) {
        event->ignore();
        hide();
        return;
    }
    QMainWindow::closeEvent(event);
    if (event->isAccepted())
        QCoreApplication::quit();
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    emit shown();
}

} // namespace qn
