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

TEST_F(DiagnosticsBundleTest, AnUnwritablePlaceIsACleanError)
{
    const DiagnosticsBundle::Contents contents = await(DiagnosticsBundle::collect(*store));
    const std::expected<void, QString> written = DiagnosticsBundle::write(QStringLiteral("/proc/no/such/bundle.tar.gz"), contents);
    ASSERT_FALSE(written);
    EXPECT_TRUE(written.error().contains(QStringLiteral("cannot be written"))) << written.error().toStdString();
}

} // namespace
} // namespace qn
