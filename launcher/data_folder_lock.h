#pragma once

#include <QString>

namespace qn {

// One node per data folder: whatever runs the node (the desktop app, a headless node) holds this
// lock for as long as it runs, so two never share the browser profile, the activity database and
// the logs of one folder. The lock is the system's own lock on an open file: it goes with the
// process, also when it crashes, and a file left behind (a container started again with the same
// process id) never counts as held.
class DataFolderLock {
public:
    explicit DataFolderLock(QString folder);
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    // True when this process now holds the folder (it is made if missing).
    [[nodiscard]] bool claim();
    // Why claim failed, in words for the person who started the second node.
    [[nodiscard]] QString refusal() const;

private:
    QString m_folder;
    int m_fd = -1;
    bool m_held = false;
    bool m_busy = false; // another process holds it
    qint64 m_holder = 0; // its process id, when it wrote one
    QString m_error;
};

} // namespace qn
