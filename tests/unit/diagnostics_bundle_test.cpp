// The diagnostics archive: what it holds, and that no secret of the session gets into it, also
// from a log line that was written before masking.
#include "app_fixture.h"
#include "await.h"

#include "core/diagnostics/diagnostics_bundle.h"
#include "core/storage/storage_keys.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace qn {
namespace {

using test::await;

TEST(DiagnosticsMaskTest, CredentialsAndNamedSecretsAreMasked)
{
    const QStringList secrets{QStringLiteral("tok-AAAA1111"), QStringLiteral("tok-AAAA1111-and-more"), QStringLiteral("abc")};
    const std::pair<const char*, const char*> cases[] = {
        {"Authorization: Bearer 2chl6-4hpzw", "Authorization: ********"},
        {R"({"Authorization":"Bearer 2chl6-4hpzw"})", R"({"Authorization":"********"})"},
        {"GET ?principalId=Bearer%202chl6-4hpzw HTTP/1.1", "GET ?principalId=Bearer%20******** HTTP/1.1"},
        {"Authorization: ********", "Authorization: ********"}, // already masked stays as it is
        {"token tok-AAAA1111-and-more here", "token ******** here"}, // the longer secret whole
        {"token tok-AAAA1111.", "token ********."},
        {"abc stays: too short to be a secret", "abc stays: too short to be a secret"},
        {"nothing to hide", "nothing to hide"},
    };
    for (const auto& [text, masked] : cases)
        EXPECT_EQ(DiagnosticsBundle::mask(QString::fromUtf8(text), secrets), QString::fromUtf8(masked)) << text;
}

class DiagnosticsBundleTest : public test::AppFixture {};

TEST_F(DiagnosticsBundleTest, TheArchiveHoldsLogsSettingsAndVersionsAndNoSecret)
{
    // A signed-in session, and a log written by an old version that did not mask.
    const QString privateKey = QStringLiteral("302e020100300506032b657004220420aabbccddeeff");
    const QString token = QStringLiteral("1234567890-XTokenValue");
    const QString tokenSecret = QStringLiteral("XTokenSecretValue987");
    store->set(StorageKeys::privKey, privateKey);
    store->set(StorageKeys::twitterSession,
               QStringLiteral(R"({"authToken":"%1","authTokenSecret":"%2","userName":"Ada Lovelace"})").arg(token, tokenSecret));
    QDir().mkpath(logDir());
    QFile old(logDir() + QStringLiteral("/2026-12-01_crash.log"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(QStringLiteral("signing with %1 for %2/%3\nAuthorization: Bearer 2chl6-4hpzw\nthe node is on\n").arg(privateKey, token, tokenSecret).toUtf8());
    old.close();
    QFile errors(logDir() + QStringLiteral("/error_logs.json"));
    ASSERT_TRUE(errors.open(QIODevice::WriteOnly));
    errors.write(R"([{"message":"getUserData error","stackTrace":"#0"}])");
    errors.close();

    const DiagnosticsBundle::Contents contents = await(DiagnosticsBundle::collect(*store));
    EXPECT_TRUE(contents.about.contains(QStringLiteral("Qt ") + QString::fromLatin1(qVersion())));
    QTemporaryDir out;
    const QString archive = out.filePath(QStringLiteral("bundle.tar.gz"));
    const std::expected<void, QString> written = DiagnosticsBundle::write(archive, contents);
    ASSERT_TRUE(written) << written.error().toStdString();
    EXPECT_EQ(QFile::permissions(archive) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);

    // What a support person sees: the system's tar takes it apart.
    const QString unpacked = out.filePath(QStringLiteral("unpacked"));
    QDir().mkpath(unpacked);
    QProcess tar;
    tar.start(QStringLiteral("tar"), {QStringLiteral("-xzf"), archive, QStringLiteral("-C"), unpacked});
    ASSERT_TRUE(tar.waitForFinished(10000));
    ASSERT_EQ(tar.exitCode(), 0) << tar.readAllStandardError().toStdString();
    const QString root = unpacked + QStringLiteral("/quenlo-diagnostics");
    EXPECT_TRUE(QFile::exists(root + QStringLiteral("/about.txt")));
    EXPECT_TRUE(QFile::exists(root + QStringLiteral("/logs/error_logs.json")));
    QFile crash(root + QStringLiteral("/logs/2026-12-01_crash.log"));
    ASSERT_TRUE(crash.open(QIODevice::ReadOnly));
    EXPECT_TRUE(crash.readAll().contains("the node is on")) << "the rest of the log is kept";

    QDirIterator files(unpacked, QDir::Files, QDirIterator::Subdirectories);
    int seen = 0;
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        ++seen;
        for (const QString& secret : {privateKey, token, tokenSecret, QStringLiteral("Bearer 2chl6")})
            EXPECT_FALSE(text.contains(secret.toUtf8())) << file.fileName().toStdString() << " holds " << secret.toStdString();
    }
    EXPECT_GE(seen, 3);
}

// What the log folder holds is taken as it is there: a link is never followed (it could read any
// file of the user's into the archive), a big log goes in whole a chunk at a time, a long name is
// cut between characters, and the X web session's cookies of a session-file store are masked.
TEST_F(DiagnosticsBundleTest, LinksAreLeftOutBigLogsGoInWholeAndTheXCookiesAreMasked)
{
    const QString cookie = QStringLiteral("auth_token=0a1b2c3d4e5f6a7b8c9d");
    store->set(StorageKeys::xWebSession, QStringLiteral(R"(["%1; domain=.x.com; path=/; HttpOnly"])").arg(cookie));
    QDir().mkpath(logDir());
    QTemporaryDir elsewhere;
    QFile secret(elsewhere.filePath(QStringLiteral("id_ed25519")));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("PRIVATE KEY OF THE USER\n");
    secret.close();
    ASSERT_TRUE(QFile::link(secret.fileName(), logDir() + QStringLiteral("/2026-12-02_scrap.log")));
    ASSERT_TRUE(QFile::link(elsewhere.path(), logDir() + QStringLiteral("/old")));
    // Some 12 MB of lines (more than a chunk), the cookie in the middle.
    QByteArray big;
    for (int i = 0; i < 200000; ++i)
        big += QByteArray("[2026-12-03T10:00:00.000] INFO: line ") + QByteArray::number(i) + " of the job channel's log\n";
    big += "Cookie: " + cookie.toUtf8() + "; other=1\nvalue alone 0a1b2c3d4e5f6a7b8c9d\n";
    for (int i = 0; i < 100000; ++i)
        big += QByteArray("[2026-12-03T11:00:00.000] INFO: more ") + QByteArray::number(i) + "\n";
    QFile log(logDir() + QStringLiteral("/2026-12-03_websocket.log"));
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.write(big);
    log.close();
    const QString longName = QString(60, QChar(0x00e9)) + QStringLiteral(".log"); // 124 bytes of UTF-8
    QFile named(logDir() + QLatin1Char('/') + longName);
    ASSERT_TRUE(named.open(QIODevice::WriteOnly));
    named.write("kept\n");
    named.close();

    const DiagnosticsBundle::Contents contents = await(DiagnosticsBundle::collect(*store));
    QTemporaryDir out;
    const QString archive = out.filePath(QStringLiteral("bundle.tar.gz"));
    const std::expected<void, QString> written = DiagnosticsBundle::write(archive, contents);
    ASSERT_TRUE(written) << written.error().toStdString();
    const QString unpacked = out.filePath(QStringLiteral("unpacked"));
    QDir().mkpath(unpacked);
    QProcess tar;
    tar.start(QStringLiteral("tar"), {QStringLiteral("-xzf"), archive, QStringLiteral("-C"), unpacked});
    ASSERT_TRUE(tar.waitForFinished(30000));
    ASSERT_EQ(tar.exitCode(), 0) << tar.readAllStandardError().toStdString();
    const QString logs = unpacked + QStringLiteral("/quenlo-diagnostics/logs");
    EXPECT_FALSE(QFile::exists(logs + QStringLiteral("/2026-12-02_scrap.log"))) << "a link is not followed";
    EXPECT_FALSE(QFile::exists(logs + QStringLiteral("/old")));
    QFile taken(logs + QStringLiteral("/2026-12-03_websocket.log"));
    ASSERT_TRUE(taken.open(QIODevice::ReadOnly));
    const QByteArray text = taken.readAll();
    EXPECT_TRUE(text.startsWith(big.left(4096)));
    EXPECT_TRUE(text.endsWith(big.right(4096))) << "the whole log";
    EXPECT_FALSE(text.contains("0a1b2c3d4e5f6a7b8c9d")) << "the X cookie is masked";
    EXPECT_TRUE(text.contains("Cookie: ********; other=1\nvalue alone ********\n"));
    // The long name, cut to the archive's 99 bytes between two characters: after the folder's 24
    // bytes, 37 characters of two bytes each.
    EXPECT_EQ(QDir(logs).entryList(QDir::Files).filter(QString(37, QChar(0x00e9))), QStringList{QString(37, QChar(0x00e9))});
}

TEST_F(DiagnosticsBundleTest, AnUnwritablePlaceIsACleanError)
{
    const DiagnosticsBundle::Contents contents = await(DiagnosticsBundle::collect(*store));
    const std::expected<void, QString> written = DiagnosticsBundle::write(QStringLiteral("/proc/no/such/bundle.tar.gz"), contents);
    ASSERT_FALSE(written);
    EXPECT_TRUE(written.error().contains(QStringLiteral("cannot be written"))) << written.error().toStdString();
}

} // namespace
} // namespace qn
