#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace qn {

// What the app offers when it asks where a file goes.
struct SaveRequest {
    QString title;     // of the dialog
    QString suggested; // a whole path
    QString filter;    // e.g. "CSV files (*.csv)"
};

// Asks where a file goes; empty when the user cancels. A file dialog unless replaced (tests).
using SaveLocationChooser = std::function<QString(QWidget* parent, const SaveRequest& request)>;
SaveLocationChooser& saveLocationChooser();

// `fileName` in the user's documents folder (the home folder when there is none).
[[nodiscard]] QString suggestedSavePath(const QString& fileName);

} // namespace qn
