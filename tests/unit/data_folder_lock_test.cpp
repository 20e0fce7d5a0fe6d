// One node per data folder: the second is refused and told who holds the folder; a lock file left
// behind by a process that has gone (whatever process id it names) holds nothing.
#include "data_folder_lock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace qn {
namespace {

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
}

} // namespace
} // namespace qn
