#include "app/data_folder_notice.h"

#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>

namespace qn {

std::unique_ptr<QMessageBox> dataFolderNotice(const DataFolderRefusal& refusal, QWidget* parent)
{
    auto box = std::make_unique<QMessageBox>(parent);
    box->setIcon(QMessageBox::Warning);
    box->setStandardButtons(QMessageBox::Ok);
    box->setTextFormat(Qt::PlainText);
    const QString folder = QDir::toNativeSeparators(refusal.folder);
    if (refusal.held) {
        box->setWindowTitle(QCoreApplication::translate("DataFolder", "The data folder is in use"));
        box->setText(refusal.holder > 0
                         ? QCoreApplication::translate("DataFolder", "Another node (process %1) is running on the data folder %2.").arg(refusal.holder).arg(folder)
                         : QCoreApplication::translate("DataFolder", "Another node is running on the data folder %1.").arg(folder));
        box->setInformativeText(QCoreApplication::translate("DataFolder", "Only one node can use a data folder. Stop the other node first (a headless node stops with "
                                                                          "\"quenlonetwork drain\"), or start this app with a data folder of its own (XDG_DATA_HOME)."));
    } else {
        box->setWindowTitle(QCoreApplication::translate("DataFolder", "The data folder cannot be used"));
        box->setText(QCoreApplication::translate("DataFolder", "The data folder %1 cannot be locked: %2.").arg(folder, refusal.error));
        box->setInformativeText(QCoreApplication::translate("DataFolder", "Check that the folder can be written, or start this app with a data folder of its own "
                                                                          "(XDG_DATA_HOME)."));
    }
    return box;
}

bool platformShowsWindows(const QString& platformName)
{
    return platformName != QLatin1String("offscreen") && platformName != QLatin1String("minimal");
}

} // namespace qn
