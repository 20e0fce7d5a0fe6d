// One node per data folder: the second is refused and told who holds the folder; a lock file left
// behind by a process that has gone (whatever process id it names) holds nothing. A refused desktop
// app says so in a message window where windows reach someone, then exits with the same code.
#include "data_folder_lock.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

#include <optional>

namespace qn {
namespace {

// The message window that refuseDesktopLaunch shows, once its own event loop runs: its title and
// texts, after which it is closed with its button as a user would. Empty when none was shown.
struct ShownNotice {
    QString title;
    QString text;
    QString hint;
};

int refuseAndRead(const DataFolderLock& lock, bool windowsReachSomeone, std::optional<ShownNotice>& shown)
{
    QMetaObject::invokeMethod(
        qApp,
        [&shown] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            shown = ShownNotice{box->windowTitle(), box->text(), box->informativeText()};
            box->button(QMessageBox::Ok)->click();
        },
        Qt::QueuedConnection);
    const int code = refuseDesktopLaunch(lock, windowsReachSomeone);
    QCoreApplication::processEvents(); // the queued reader, when no window ran an event loop
    return code;
}

TEST(DataFolderLockTest, TheSecondNodeOnAFolderIsRefusedUntilTheFirstGoes)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("data"));
    auto first = std::make_unique<DataFolderLock>(folder);
    ASSERT_TRUE(first->claim()) << "the folder is made and held";

    DataFolderLock second(folder);
    EXPECT_FALSE(second.claim());
    const QString refusal = second.refusal();
    EXPECT_TRUE(refusal.contains(QStringLiteral("another node (process %1)").arg(QCoreApplication::applicationPid()))) << refusal.toStdString();
    EXPECT_TRUE(refusal.contains(folder)) << refusal.toStdString();

    first.reset();
    EXPECT_TRUE(second.claim()) << "free once the first has gone";
}

TEST(DataFolderLockTest, ALockFileLeftBehindHoldsNothing)
{
    // As after a crash, or in a container started again, where the new node has the old one's id.
    QTemporaryDir dir;
    QFile left(dir.filePath(QStringLiteral("node.lock")));
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    left.write(QByteArray::number(QCoreApplication::applicationPid()) + "\n");
    left.close();
    DataFolderLock lock(dir.path());
    EXPECT_TRUE(lock.claim());
}

TEST(DataFolderLockTest, AFolderThatCannotBeWrittenSaysSo)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a-file"));
    QFile taken(file);
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    DataFolderLock lock(file + QStringLiteral("/data")); // below a file: nothing can be made there
    EXPECT_FALSE(lock.claim());
    EXPECT_TRUE(lock.refusal().contains(QStringLiteral("cannot be locked"))) << lock.refusal().toStdString();

    // A desktop app says so in its window too.
    std::optional<ShownNotice> shown;
    EXPECT_EQ(refuseAndRead(lock, true, shown), 1);
    ASSERT_TRUE(shown) << "no message window";
    EXPECT_EQ(shown->title, QStringLiteral("The data folder cannot be used"));
    EXPECT_TRUE(shown->text.startsWith(QStringLiteral("The data folder %1 cannot be locked: ").arg(file + QStringLiteral("/data")))) << shown->text.toStdString();
}

TEST(DataFolderLockTest, ARefusedDesktopAppShowsWhoHoldsTheFolderThenExitsWithOne)
{
    QTemporaryDir dir;
    DataFolderLock holder(dir.path());
    ASSERT_TRUE(holder.claim());
    DataFolderLock desktop(dir.path());
    ASSERT_FALSE(desktop.claim());

    std::optional<ShownNotice> shown;
    EXPECT_EQ(refuseAndRead(desktop, true, shown), 1);
    ASSERT_TRUE(shown) << "no message window";
    EXPECT_EQ(shown->title, QStringLiteral("The data folder is in use"));
    EXPECT_EQ(shown->text, QStringLiteral("Another node (process %1) is running on the data folder %2.")
                               .arg(QCoreApplication::applicationPid())
                               .arg(QDir::toNativeSeparators(dir.path())));
    EXPECT_TRUE(shown->hint.contains(QStringLiteral("Stop the other node first"))) << shown->hint.toStdString();
    EXPECT_TRUE(shown->hint.contains(QStringLiteral("XDG_DATA_HOME"))) << shown->hint.toStdString();

    // With no one to see a window (no display): the same exit, the standard error line alone.
    shown.reset();
    EXPECT_EQ(refuseAndRead(desktop, false, shown), 1);
    EXPECT_FALSE(shown) << "a window with no one to see it";
}

TEST(DataFolderLockTest, WindowsReachSomeoneOnARealDisplayOnly)
{
    const std::pair<const char*, bool> cases[] = {
        {"xcb", true}, {"wayland", true}, {"cocoa", true}, {"windows", true}, {"offscreen", false}, {"minimal", false},
    };
    for (const auto& [platform, shows] : cases)
        EXPECT_EQ(platformShowsWindows(QString::fromLatin1(platform)), shows) << platform;
}

} // namespace
} // namespace qn
