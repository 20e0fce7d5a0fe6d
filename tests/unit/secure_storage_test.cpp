/*
 * Checks how session values, the two browser switches and the Twitter account are kept in a
 * key-value store, and how a time limit ends a read that gets no answer. The fixture stacks
 * AuthLocalDataSource on SecureStorage on an in-memory store. Tests act through the upper layers
 * and look at the raw entries through the store itself, or set raw entries and read them back from
 * above. The timeout test uses its own stores and a virtual clock.
 */
#include "await.h"
#include "memory_store.h"

#include "core/async/timeout.h"
#include "core/async/virtual_clock.h"
#include "core/storage/secure_storage.h"
#include "core/storage/storage_keys.h"
#include "feature/app/data/auth_local_data_source.h"

#include <gtest/gtest.h>

namespace qn {
namespace {

using namespace std::chrono_literals;
using test::await;
using test::MemoryStore;

// GoogleTest builds a new fixture for each test, so entries and the store's mode do not carry
// over. The members must stay in this order, since each is initialised from the one before.
class SecureStorageTest : public ::testing::Test {
protected:
    std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
    SecureStorage storage{store};
    AuthLocalDataSource local{storage};
};

TEST_F(SecureStorageTest, FreshStoreHasNothingAndBothSwitchesAreOff)
{
    for (const QString& key : StorageKeys::sessionKeys)
        EXPECT_FALSE(await(local.readSecureData(key)).has_value()) << key.toStdString();
    EXPECT_FALSE(await(local.getTwitterSession()).has_value());
    EXPECT_FALSE(await(SecureStorage::readSwitch(*store, StorageKeys::isBrowserViewEnabled)));
    EXPECT_FALSE(await(SecureStorage::readSwitch(*store, StorageKeys::isBrowserConsoleEnabled)));
}

TEST_F(SecureStorageTest, OnlyTheExactTextTrueTurnsASwitchOn)
{
    // The comparison neither trims nor ignores case, so "true " and "TRUE" both leave the switch
    // off.
    const std::pair<const char*, bool> cases[] = {{"true", true}, {"false", false}, {"TRUE", false}, {"1", false}, {"true ", false}, {"", false}};
    for (const auto& [text, on] : cases) {
        store->set(StorageKeys::isBrowserViewEnabled, QString::fromLatin1(text), StoreOptions::defaults);
        EXPECT_EQ(await(SecureStorage::readSwitch(*store, StorageKeys::isBrowserViewEnabled)), on) << '"' << text << '"';
    }
    await(SecureStorage::writeSwitch(*store, StorageKeys::isBrowserConsoleEnabled, true));
    EXPECT_EQ(store->get(StorageKeys::isBrowserConsoleEnabled, StoreOptions::defaults), QStringLiteral("true"));
}

TEST_F(SecureStorageTest, DeleteAllRemovesEverySessionKeyAndKeepsTheSwitches)
{
    for (const QString& key : StorageKeys::sessionKeys)
        store->set(key, QStringLiteral("v"));
    // The switches are kept under StoreOptions::defaults, while the session values above use the
    // option that applies when none is given. Reading a switch with the wrong option could miss
    // it.
    store->set(StorageKeys::isBrowserViewEnabled, QStringLiteral("true"), StoreOptions::defaults);
    await(storage.deleteAll());
    for (const QString& key : StorageKeys::sessionKeys)
        EXPECT_FALSE(store->get(key).has_value()) << key.toStdString();
    EXPECT_TRUE(await(SecureStorage::readSwitch(*store, StorageKeys::isBrowserViewEnabled)));
}

TEST_F(SecureStorageTest, SignOutErasesTheSessionAndNeverTouchesTheSavedPair)
{
    const std::pair<const char*, std::pair<bool, bool>> cases[] = {
        {"both halves", {true, true}},
        {"public half only", {true, false}},
        {"secret half only", {false, true}},
        {"no saved pair", {false, false}},
    };
    for (const auto& [name, halves] : cases) {
        SCOPED_TRACE(name);
        // Refilling the store at the start of each case undoes what the previous case removed.
        // Each value contains its key, so a value that ended up under the wrong key would be
        // noticed below.
        for (const QString& key : StorageKeys::sessionKeys)
            store->set(key, key + QStringLiteral("-value"));
        if (!halves.first)
            await(store->remove(StorageKeys::pubKeySaved, StoreOptions::session));
        if (!halves.second)
            await(store->remove(StorageKeys::privKeySaved, StoreOptions::session));
        // The final comparison shows that eraseSession() works by removal alone. It also relies on
        // get(), used by the checks in between, not raising this counter.
        const int readsBefore = store->reads;
        for (int round = 0; round < 2; ++round) { // signing out twice changes nothing more
            await(local.eraseSession());
            for (const QString& key : StorageKeys::signOutKeys)
                EXPECT_FALSE(store->get(key).has_value()) << key.toStdString();
            EXPECT_EQ(store->get(StorageKeys::pubKeySaved).has_value(), halves.first);
            EXPECT_EQ(store->get(StorageKeys::privKeySaved).has_value(), halves.second);
            if (halves.first) {
                EXPECT_EQ(store->get(StorageKeys::pubKeySaved), QStringLiteral("pubKeySaved-value"));
            }
            if (halves.second) {
                EXPECT_EQ(store->get(StorageKeys::privKeySaved), QStringLiteral("privKeySaved-value"));
            }
        }
        EXPECT_EQ(store->reads, readsBefore) << "the pair is not read and written back";
    }
}

// The raw text is compared, so the order of the keys counts. Building it through a QJsonObject
// would sort them and put screenName before userId. The id needs more than 32 bits, so a narrower
// type on the way would change it.
TEST_F(SecureStorageTest, TwitterSessionIsStoredAsJsonWithItsKeysInOrder)
{
    const TwitterEntity account{QStringLiteral("tok"), QStringLiteral("sec"), 1234567890123, QStringLiteral("Ada"),
                                QStringLiteral("ada"), QStringLiteral("https://img.example/a.png")};
    await(local.setTwitterSession(account));
    EXPECT_EQ(store->get(StorageKeys::twitterSession),
              QStringLiteral(R"({"authToken":"tok","authTokenSecret":"sec","userId":1234567890123,"userName":"Ada",)"
                             R"("screenName":"ada","thumbnail":"https://img.example/a.png"})"));
    const auto restored = await(local.getTwitterSession());
    ASSERT_TRUE(restored.has_value());
    EXPECT_EQ(restored->userId, 1234567890123);
    EXPECT_EQ(restored->screenName, QStringLiteral("ada"));
}

TEST_F(SecureStorageTest, TwitterSessionDecoding)
{
    // The userId is left out here so that each case can append its own form of it, or none.
    const QString base = QStringLiteral(R"("authToken":"t","authTokenSecret":"s","userName":"n","screenName":"h","thumbnail":"u")");
    struct Case {
        QString json;
        std::optional<qint64> userId; // none: decoding fails
    };
    // A number with a fraction is cut, not rounded: 12.9 gives 12. A number in quotes, a missing
    // field, a null and a field of the wrong type are refused, not replaced by a default.
    const Case cases[] = {
        {QStringLiteral("{") + base + QStringLiteral(R"(,"userId":12.0})"), 12},
        {QStringLiteral("{") + base + QStringLiteral(R"(,"userId":12.9})"), 12},
        {QStringLiteral("{") + base + QStringLiteral(R"(,"userId":0})"), 0},
        {QStringLiteral("{") + base + QStringLiteral(R"(,"userId":"12"})"), std::nullopt},
        {QStringLiteral("{") + base + QStringLiteral("}"), std::nullopt},
        {QStringLiteral(R"({"authToken":"t","authTokenSecret":5,"userId":1,"userName":"n","screenName":"h","thumbnail":"u"})"), std::nullopt},
        {QStringLiteral(R"({"authToken":"t","authTokenSecret":"s","userId":1,"userName":null,"screenName":"h","thumbnail":"u"})"), std::nullopt},
        {QStringLiteral("[1,2]"), std::nullopt},
        {QStringLiteral("not json"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json.toStdString());
        store->set(StorageKeys::twitterSession, c.json);
        // This asks whether an id is expected, not whether it is nonzero, so the case with id 0
        // takes the decoding branch.
        if (c.userId) {
            EXPECT_EQ(await(local.getTwitterSession())->userId, *c.userId);
        } else {
            // Damaged content throws, unlike an absent entry, which gives an empty optional in the
            // fresh-store test.
            EXPECT_THROW((void)await(local.getTwitterSession()), std::invalid_argument);
        }
    }
}

// Two accounts with the same tokens stay equal when the id and the name differ; a different secret
// is enough to make them unequal.
TEST(TwitterEntityTest, EqualityLooksAtTheTokensOnly)
{
    const TwitterEntity a{QStringLiteral("t"), QStringLiteral("s"), 1, QStringLiteral("A"), QStringLiteral("a"), QStringLiteral("x")};
    TwitterEntity b = a;
    b.userId = 2;
    b.userName = QStringLiteral("B");
    EXPECT_EQ(a, b);
    b.authTokenSecret = QStringLiteral("other");
    EXPECT_NE(a, b);
}

// A store failure must reach the caller as an exception. Turned into an empty result, it would
// look like a user who is not signed in.
TEST_F(SecureStorageTest, AFailingStoreFailsTheCaller)
{
    store->mode = MemoryStore::Mode::failing;
    EXPECT_THROW((void)await(local.readSecureData(StorageKeys::principalId)), SecureStoreError);
    EXPECT_THROW(await(local.eraseSession()), SecureStoreError);
}

TEST(WithTimeoutTest, ASilentOperationFailsAfterTheLimitOnTheInstalledClock)
{
    auto clock = std::make_shared<VirtualClock>(QDateTime(QDate(2025, 1, 1), QTime(0, 0)));
    // The virtual clock must be installed before withTimeout() starts, since the limit runs on the
    // installed clock. The previous one is kept so that it can be put back at the end.
    auto previous = Clock::install(clock);
    MemoryStore silent;
    silent.mode = MemoryStore::Mode::silent;

    bool failed = false;
    bool finished = false;
    // The lambda takes references as parameters instead of capturing them. The closure is a
    // temporary that is gone after this statement, while the suspended coroutine keeps its
    // parameters in its own frame.
    spawn([](MemoryStore& s, bool& f, bool& done) -> QCoro::Task<> {
        try {
            (void)co_await withTimeout(s.read(QStringLiteral("principalId"), StoreOptions::session), 5s, "keychain read");
        } catch (const TimeoutError& e) {
            f = std::string(e.what()) == "keychain read";
        }
        // Set outside the try block, so a read that returned normally would show as finished but
        // not failed.
        done = true;
    }(silent, failed, finished));
    // One millisecond short of the five seconds nothing may happen; the next one reaches the limit
    // exactly, and the coroutine must have ended by the time advance() returns.
    clock->advance(4999ms);
    EXPECT_FALSE(finished);
    clock->advance(1ms);
    EXPECT_TRUE(finished);
    EXPECT_TRUE(failed);

    // A quick answer wins and the limit does no harm later.
    MemoryStore working;
    working.set(QStringLiteral("k"), QStringLiteral("v"));
    EXPECT_EQ(await(withTimeout(working.read(QStringLiteral("k"), StoreOptions::session), 5s, "read")), QStringLiteral("v"));
    // This passes the limit of the read that has already finished, which must then have no effect.
    clock->advance(10s);
    Clock::install(previous);
}

} // namespace
} // namespace qn
