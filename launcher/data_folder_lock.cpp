/*
 * Holds an flock on the folder's node.lock for as long as the object lives, so a second process
 * claiming the same folder is turned away. claim() takes the lock and then writes this process's
 * id into the file; when it fails, it leaves the reason in the fields that refusal() and
 * refusalDetails() read, so call those only after a failed claim.
 */
#include "data_folder_lock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace qn {

DataFolderLock::DataFolderLock(QString folder)
    : m_folder(std::move(folder))
{
}

DataFolderLock::~DataFolderLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // releases the lock
}

bool DataFolderLock::claim()
{
    if (m_held)
        return true;
    QDir().mkpath(m_folder);
    const QByteArray path = QFile::encodeName(QDir(m_folder).filePath(QStringLiteral("node.lock")));
    // No O_TRUNC: the file is opened before the lock is decided, and emptying it would wipe the
    // holder's id. O_CLOEXEC keeps a started program from inheriting the descriptor, and the lock
    // with it.
    m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved at once, as the calls below may change errno.
        const int error = errno;
        m_busy = error == EWOULDBLOCK;
        m_error = QString::fromLocal8Bit(std::strerror(error));
        char text[32] = {};
        const ssize_t got = ::pread(m_fd, text, sizeof text - 1, 0);
        if (got > 0)
            m_holder = QByteArray(text, static_cast<int>(got)).trimmed().toLongLong();
        ::close(m_fd);
        m_fd = -1;
        return false;
    }
    // Who holds it, for the message of a second node.
    const QByteArray pid = QByteArray::number(QCoreApplication::applicationPid()) + '\n';
    // Emptied first: 42 written over 12345 would leave a second line, "45", and the whole would no
    // longer parse as a number. A failure here costs only the id, not the lock.
    if (::ftruncate(m_fd, 0) == 0) {
        [[maybe_unused]] const ssize_t written = ::pwrite(m_fd, pid.constData(), static_cast<size_t>(pid.size()), 0);
    }
    m_held = true;
    return true;
}

QString DataFolderLock::refusal() const
{
    if (!m_busy)
        return QStringLiteral("the data folder %1 cannot be locked (%2): the node does not start").arg(m_folder, m_error);
    const QString holder = m_holder > 0 ? QStringLiteral("process %1").arg(m_holder) : QStringLiteral("another process");
    return QStringLiteral("another node (%1) runs on the data folder %2: stop it first, or give this one a data folder of its own "
                          "(XDG_DATA_HOME)")
        .arg(holder, m_folder);
}

DataFolderRefusal DataFolderLock::refusalDetails() const
{
    return DataFolderRefusal{.folder = m_folder, .held = m_busy, .holder = m_holder, .error = m_error};
}

int refuseDesktopLaunch(const DataFolderLock& lock, bool windowsReachSomeone)
{
    if (windowsReachSomeone)
        dataFolderNotice(lock.refusalDetails())->exec();
    return DataFolderLock::kExitTaken;
}

} // namespace qn
