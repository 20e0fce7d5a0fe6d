#pragma once

#include <QString>

#include <memory>

class QMessageBox;
class QWidget;

namespace qn {

// Why the desktop app may not use its data folder: another node holds it (a headless node, or a
// desktop app of another session), or the folder cannot be locked at all.
struct DataFolderRefusal {
    QString folder;
    bool held = false;   // another process holds the folder
    qint64 holder = 0;   // its process id, when it wrote one
    QString error;       // the system's words, when the folder could not be locked
};

// The message window of a desktop app kept from its data folder: who holds it and what to do. The
// app shows it before it exits, so that a launch from the menu does not end in silence.
[[nodiscard]] std::unique_ptr<QMessageBox> dataFolderNotice(const DataFolderRefusal& refusal, QWidget* parent = nullptr);

// Whether the windows of a platform plugin reach a person: "offscreen" and "minimal" draw for no one.
[[nodiscard]] bool platformShowsWindows(const QString& platformName);

} // namespace qn
