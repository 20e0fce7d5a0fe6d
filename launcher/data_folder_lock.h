#pragma once

#include "app/data_folder_notice.h"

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
    // The same, as facts for the desktop app's message window.
    [[nodiscard]] DataFolderRefusal refusalDetails() const;

    // The exit code of a node that another node of its data folder keeps from running (a service
    // manager tries again later: the other one may have gone by then).
    static constexpr int kExitTaken = 1;

private:
    QString m_folder;
    int m_fd = -1;
    bool m_held = false;
    bool m_busy = false; // another process holds it
    qint64 m_holder = 0; // its process id, when it wrote one
    QString m_error;
};

// The end of a desktop launch that `lock` refused: where windows reach a person, the message
// window (this returns once the user has closed it); then the exit code.
[[nodiscard]] int refuseDesktopLaunch(const DataFolderLock& lock, bool windowsReachSomeone);

} // namespace qn
