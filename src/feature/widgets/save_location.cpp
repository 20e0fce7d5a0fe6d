#include "feature/widgets/save_location.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

namespace qn {

SaveLocationChooser& saveLocationChooser()
{
    static SaveLocationChooser chooser = [](QWidget* parent, const SaveRequest& request) {
        return QFileDialog::getSaveFileName(parent, request.title, request.suggested, request.filter);
    };
    return chooser;
}

QString suggestedSavePath(const QString& fileName)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir(folder.isEmpty() ? QDir::homePath() : folder).filePath(fileName);
}

} // namespace qn
