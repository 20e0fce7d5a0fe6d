// The exported session file on disk: written whole or not at all, never through a link, and read
// only as the file that was checked.
#include "core/storage/session_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace qn {
namespace {

const QString kPassphrase = QStringLiteral("correct horse battery");

SessionFile::Entries entries(const QString& principal)
{
    return {{SessionFile::slot(QStringLiteral("principalId"), StoreOptions::session), principal}};
}

QString principalIn(const QString& path)
{
    const auto read = SessionFile::read(path, kPassphrase);
    return read ? read->value(SessionFile::slot(QStringLiteral("principalId"), StoreOptions::session)) : QStringLiteral("<%1>").arg(read.error());
}

class SessionFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    [[nodiscard]] QString path(const QString& name) const { return dir.filePath(name); }
};

TEST_F(SessionFileTest, AnExportReplacesThePreviousOneWhole)
{
    ASSERT_TRUE(SessionFile::write(path(QStringLiteral("node.session")), kPassphrase, entries(QStringLiteral("first"))));
    ASSERT_TRUE(SessionFile::write(path(QStringLiteral("node.session")), kPassphrase, entries(QStringLiteral("second"))));
    EXPECT_EQ(principalIn(path(QStringLiteral("node.session"))), QStringLiteral("second"));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path(QStringLiteral("node.session"))).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary file is left";
}

TEST_F(SessionFileTest, AFailedExportLeavesThePreviousOneAsItWas)
{
    ASSERT_TRUE(SessionFile::write(path(QStringLiteral("node.session")), kPassphrase, entries(QStringLiteral("kept"))));
    // The new file cannot be made (its name beside the target is taken): the export fails.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral(".node.session.%1.tmp").arg(::getpid())));
    const auto failed = SessionFile::write(path(QStringLiteral("node.session")), kPassphrase, entries(QStringLiteral("lost")));
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().startsWith(QStringLiteral("cannot write"))) << failed.error().toStdString();
    EXPECT_EQ(principalIn(path(QStringLiteral("node.session"))), QStringLiteral("kept"));
}

TEST_F(SessionFileTest, ALinkAtTheTargetIsReplacedNotFollowed)
{
    QFile other(path(QStringLiteral("other.txt")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("someone else's file\n");
    other.close();
    ASSERT_TRUE(QFile::link(path(QStringLiteral("other.txt")), path(QStringLiteral("node.session"))));
    ASSERT_TRUE(SessionFile::write(path(QStringLiteral("node.session")), kPassphrase, entries(QStringLiteral("mine"))));
    EXPECT_FALSE(QFileInfo(path(QStringLiteral("node.session"))).isSymLink());
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(other.readAll(), "someone else's file\n");
    EXPECT_EQ(principalIn(path(QStringLiteral("node.session"))), QStringLiteral("mine"));
}

TEST_F(SessionFileTest, ReadingRefusesLinksAndFilesOthersMayRead)
{
    ASSERT_TRUE(SessionFile::write(path(QStringLiteral("node.session")), kPassphrase, entries(QStringLiteral("p"))));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("node.session")), path(QStringLiteral("link.session"))));
    const auto linked = SessionFile::read(path(QStringLiteral("link.session")), kPassphrase);
    ASSERT_FALSE(linked);
    EXPECT_TRUE(linked.error().contains(QStringLiteral("symbolic link"))) << linked.error().toStdString();

    ASSERT_EQ(::chmod(QFile::encodeName(path(QStringLiteral("node.session"))).constData(), 0644), 0);
    const auto open = SessionFile::read(path(QStringLiteral("node.session")), kPassphrase);
    ASSERT_FALSE(open);
    EXPECT_TRUE(open.error().contains(QStringLiteral("other users may read"))) << open.error().toStdString();

    ASSERT_EQ(::chmod(QFile::encodeName(path(QStringLiteral("node.session"))).constData(), 0600), 0);
    EXPECT_EQ(principalIn(path(QStringLiteral("node.session"))), QStringLiteral("p"));
    EXPECT_FALSE(SessionFile::read(path(QStringLiteral("node.session")), QStringLiteral("wrong passphrase")));
}

} // namespace
} // namespace qn
