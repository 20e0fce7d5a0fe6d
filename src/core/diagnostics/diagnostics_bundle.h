#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <expected>

namespace qn {

class SecureKeyValueStore;

// One file to send along with a problem report: a gzip-compressed tar archive with the log files
// (the daily crash, scrape and job-channel logs and the error list), the settings file, and
// "about.txt" (the app's and Qt's versions, the platform, the settings profile). Every text in it
// is masked as the logs mask it ("Authorization" values and bearer tokens), and each of the
// secrets given is replaced wherever it appears, so an entry written before masking cannot leak.
class DiagnosticsBundle {
public:
    struct Contents {
        QString logDir;       // every file in it, none of its folders
        QString settingsFile; // none when empty or missing
        QString about;        // the text of about.txt
        QStringList secrets;  // values that must not appear
    };

    // Writes the bundle to `path` (replacing a file there only once the new one is complete).
    [[nodiscard]] static std::expected<void, QString> write(const QString& path, const Contents& contents);

    // The application's own contents: its log folder, settings file, versions and platform, and the
    // secrets of the signed-in session held in `store` (keys, delegation, X tokens).
    static QCoro::Task<Contents> collect(SecureKeyValueStore& store);

    // `text` with credentials masked and every one of `secrets` (of 6 characters or more) replaced.
    [[nodiscard]] static QString mask(QString text, const QStringList& secrets);

    // "quenlo-diagnostics-2026-12-17-1405.tar.gz"
    [[nodiscard]] static QString defaultFileName();
};

} // namespace qn
