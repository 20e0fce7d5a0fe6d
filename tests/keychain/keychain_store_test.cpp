// Against the real Secret Service: gnome-keyring in a private D-Bus session that scripts/test.sh
// starts and unlocks (it sets QUENLO_TEST_KEYRING=1).
#include "await.h"

#include "core/platform/keychain_store.h"
#include "core/storage/secure_storage.h"
#include "core/storage/storage_keys.h"
#include "feature/app/data/auth_local_data_source.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QUuid>

namespace qn {
namespace {

using test::await;

// The tests run against a store with a random name and skip themselves without the private
// keyring. GoogleTest calls TearDown after a failed assertion too, so the session keys are also
// removed when a test stops halfway.
class KeychainStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An unset variable reads as an empty string, so it skips the test just as any value other
        // than "1" does.
        if (qEnvironmentVariable("QUENLO_TEST_KEYRING") != QStringLiteral("1"))
            GTEST_SKIP() << "needs the private keyring that scripts/test.sh starts";
    }
    void TearDown() override
    {
        if (store) {
            // Removing an absent key is no error, so the loop need not know which of the keys a
            // test has written.
            for (const QString& key : StorageKeys::sessionKeys)
                await(store->remove(key, StoreOptions::session));
        }
    }
    // A store name of its own, so runs never see each other's entries.
    std::shared_ptr<KeychainStore> store =
        std::make_shared<KeychainStore>(QStringLiteral("QuenloNetworkTest-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
};

TEST_F(KeychainStoreTest, WriteReadReplaceRemove)
{
    // An absent key reads as an empty optional and does not throw, which lets callers tell "not
    // there" from a keychain failure.
    EXPECT_FALSE(await(store->read(StorageKeys::principalId, StoreOptions::session)).has_value());
    await(store->write(StorageKeys::principalId, QStringLiteral("2vxsx-fae"), StoreOptions::session));
    EXPECT_EQ(await(store->read(StorageKeys::principalId, StoreOptions::session)), QStringLiteral("2vxsx-fae"));
    // A second write under the same key replaces the value, with no remove in between.
    await(store->write(StorageKeys::principalId, QStringLiteral("aaaaa-aa"), StoreOptions::session));
    EXPECT_EQ(await(store->read(StorageKeys::principalId, StoreOptions::session)), QStringLiteral("aaaaa-aa"));
    // Both option sets reach the same entry on this platform.
    EXPECT_EQ(await(store->read(StorageKeys::principalId, StoreOptions::defaults)), QStringLiteral("aaaaa-aa"));
    await(store->remove(StorageKeys::principalId, StoreOptions::session));
    EXPECT_FALSE(await(store->read(StorageKeys::principalId, StoreOptions::session)).has_value());
    await(store->remove(StorageKeys::principalId, StoreOptions::session)); // absent: no error
}

TEST_F(KeychainStoreTest, SessionLifecycleOnTheRealKeychain)
{
    // The data source works on the same store object as the fixture, so the test can later remove
    // one key behind its back.
    SecureStorage storage(store);
    AuthLocalDataSource local(storage);
    EXPECT_FALSE(await(local.getTwitterSession()).has_value());

    // The value is 24 + 64 = 88 hex digits long, and the private one below 128, so long entries
    // are covered as well as short ones.
    await(local.writeValue(StorageKeys::pubKeySaved, QStringLiteral("302a300506032b6570032100") + QString(64, QLatin1Char('a'))));
    await(local.writeValue(StorageKeys::privKeySaved, QString(128, QLatin1Char('b'))));
    await(local.writeValue(StorageKeys::principalId, QStringLiteral("2vxsx-fae")));
    await(local.writeValue(StorageKeys::twitterSession,
                           QStringLiteral(R"({"authToken":"t","authTokenSecret":"s","userId":12.0,"userName":"n","screenName":"h","thumbnail":"u"})")));
    // The stored JSON has userId as 12.0, a floating-point number, and the session must still give
    // the integer 12.
    EXPECT_EQ(await(local.getTwitterSession())->userId, 12);

    await(local.eraseSession());
    // The second call finds the session already erased and must pass without an error.
    await(local.eraseSession());
    EXPECT_FALSE(await(local.readSecureData(StorageKeys::principalId)).has_value());
    EXPECT_FALSE(await(local.getTwitterSession()).has_value());
    EXPECT_EQ(await(local.readSecureData(StorageKeys::privKeySaved)), QString(128, QLatin1Char('b')));

    EXPECT_EQ(await(local.readSecureData(StorageKeys::pubKeySaved)), QStringLiteral("302a300506032b6570032100") + QString(64, QLatin1Char('a')));

    // Sign-out never touches the saved pair, whole or not (the next sign-in decides what to do with it).
    await(store->remove(StorageKeys::privKeySaved, StoreOptions::session));
    // Now only the public half is left. Erasing the session must neither remove it nor bring the
    // private half back.
    await(local.eraseSession());
    EXPECT_TRUE(await(local.readSecureData(StorageKeys::pubKeySaved)).has_value());
    EXPECT_FALSE(await(local.readSecureData(StorageKeys::privKeySaved)).has_value());
}

// The probe runs as a process of its own because it needs a different bus address in its
// environment. The test does not use the fixture, so it also runs where the keyring tests are
// skipped.
TEST(KeychainMissingTest, NoSecretServiceIsAClearErrorNotAHang)
{
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // No socket exists at this path, so the probe cannot reach a Secret Service even when the test
    // itself has one.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/quenlo-no-bus"));
    // D-Bus can also find a session bus through the X11 display, so that way is closed too.
    env.remove(QStringLiteral("DISPLAY"));
    probe.setProcessEnvironment(env);
    probe.start(QStringLiteral(QUENLO_KEYCHAIN_PROBE), {});
    // A probe that hangs fails the test here after 60 s, before its output is read.
    ASSERT_TRUE(probe.waitForFinished(60000)) << "the probe hung";
    const QString out = QString::fromUtf8(probe.readAllStandardOutput());
    // Exit code 1 comes from the probe's catch branch; a value or an absent key would give 0.
    EXPECT_EQ(probe.exitCode(), 1) << out.toStdString();
    EXPECT_TRUE(out.startsWith(QStringLiteral("error: Keychain read of \"principalId\" failed"))
                || out.startsWith(QStringLiteral("error: Keychain did not answer")))
        << out.toStdString();
}

} // namespace
} // namespace qn
