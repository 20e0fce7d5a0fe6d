// Data sources and repositories against localnet over real sockets.
#include "app_fixture.h"
#include "await.h"
#include "localnet_process.h"
#include "test_http_server.h"

#include "core/diagnostics/file_logger.h"
#include "core/network/network.h"
#include "core/storage/secure_storage.h"
#include "core/storage/storage_keys.h"
#include "feature/app/data/app_data_source.h"
#include "feature/node/data/home_remote_data_source.h"
#include "feature/node/data/home_repository.h"
#include "feature/referral/data/referral_data_source.h"
#include "feature/referral/data/referral_repository.h"

#include <QTcpServer>
#include <QTest>

namespace qn {
namespace {

using test::await;
using Json = nlohmann::ordered_json;

const QString kUserPrincipal = QStringLiteral("em77e-bvlzu-aq");

class RestApiTest : public test::AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        ASSERT_TRUE(localnet.isRunning());
        store->set(StorageKeys::principalId, kUserPrincipal);
        storage = std::make_unique<SecureStorage>(store);
        network = std::make_unique<Network>(storage->reader(StorageKeys::principalId), localnet.apiBase());
        await(network->initialize());
        home = std::make_unique<HomeRemoteDataSource>(*network);
        repository = std::make_unique<HomeRepositoryImpl>(*home);
    }
    void TearDown() override
    {
        repository.reset();
        home.reset();
        network.reset();
        AppFixture::TearDown();
    }
    void setUser(const Json& documents) { localnet.control("PUT", QStringLiteral("/_control/users/") + kUserPrincipal, documents); }
    void fault(const QString& path, int status, const QByteArray& body)
    {
        localnet.control("PUT", QStringLiteral("/_control/faults"), {{"path", path.toStdString()}, {"status", status}, {"body", body.toStdString()}});
    }
    [[nodiscard]] size_t errorLogSize() { return await(FileLogger::readLogs()).size(); }
    static Json userData(const Json& balance)
    {
        return {{"user_principal_id", kUserPrincipal.toStdString()}, {"balance", balance}, {"todaysEarnings", "1.5"}, {"referralCode", "QNL-7F3K"}};
    }

    test::LocalnetProcess localnet;
    std::unique_ptr<SecureStorage> storage;
    std::unique_ptr<Network> network;
    std::unique_ptr<HomeRemoteDataSource> home;
    std::unique_ptr<HomeRepositoryImpl> repository;
};

TEST_F(RestApiTest, UserDataMergesTheUptimeOfTheSecondCall)
{
    const auto user = await(repository->getUserData());
    ASSERT_TRUE(user.has_value());
    EXPECT_EQ(user->userPrincipalId, kUserPrincipal);
    EXPECT_DOUBLE_EQ(user->balance, 1523.75);
    EXPECT_DOUBLE_EQ(user->todaysEarnings, 12.5);
    EXPECT_EQ(user->totalReferral, QStringLiteral("4"));
    EXPECT_EQ(user->totalUptime, QStringLiteral("123:45:07")); // from /node/user/uptime
    EXPECT_EQ(user->todayUptime, QStringLiteral("05:12:45"));
    const Json requests = localnet.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0]["path"], "/api/node/user/data");
    EXPECT_EQ(requests[1]["path"], "/api/node/user/uptime");
    EXPECT_EQ(requests[0]["headers"]["x-user-principal-id"], kUserPrincipal.toStdString());
}

TEST_F(RestApiTest, BalanceIsReadFromATextOnly)
{
    struct Case {
        Json balance;
        std::optional<double> expected; // none: the call fails as unknown
    };
    const Case cases[] = {{"12.5", 12.5}, {"abc", 0.0}, {"", 0.0}, {12.5, std::nullopt}, {nullptr, std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.balance.dump());
        setUser({{"userData", userData(c.balance)}});
        const size_t logged = errorLogSize();
        const auto user = await(repository->getUserData());
        if (c.expected) {
            ASSERT_TRUE(user.has_value());
            EXPECT_DOUBLE_EQ(user->balance, *c.expected);
        } else {
            ASSERT_FALSE(user.has_value());
            EXPECT_EQ(user.error().type, ErrorType::unknown);
            EXPECT_EQ(user.error().message, QStringLiteral("Something went wrong!"));
            processEvents();
            EXPECT_EQ(errorLogSize(), logged + 1) << "logged once";
        }
    }
}

TEST_F(RestApiTest, NullUptimesKeepTheUserDataValuesOrTheirDefaults)
{
    Json data = userData("1");
    data["totalUptime"] = "10:00:00";
    setUser({{"userData", data}, {"uptime", {{"todayUptime", nullptr}, {"totalUptime", "11:00:00"}}}});
    const auto user = await(repository->getUserData());
    ASSERT_TRUE(user.has_value());
    EXPECT_EQ(user->todayUptime, QStringLiteral("00:00:00"));
    EXPECT_EQ(user->totalUptime, QStringLiteral("11:00:00"));
    EXPECT_EQ(user->totalReferral, QStringLiteral("0"));

    setUser({{"uptime", Json::object()}});
    EXPECT_EQ(await(repository->getUserData())->totalUptime, QStringLiteral("10:00:00"));
}

TEST_F(RestApiTest, WrongShapesAreUnknownFailures)
{
    const std::pair<const char*, QByteArray> cases[] = {
        {"/api/node/user/data", R"({"data":"not an object"})"},
        {"/api/node/user/data", R"({"nothing":1})"},
        {"/api/node/user/data", "{not json"},
        {"/api/node/user/uptime", R"({"data":[1,2]})"},
    };
    for (const auto& [path, body] : cases) {
        SCOPED_TRACE(body.toStdString());
        localnet.control("DELETE", QStringLiteral("/_control/faults"));
        fault(QString::fromLatin1(path), 200, body);
        const size_t logged = errorLogSize();
        const auto user = await(repository->getUserData());
        ASSERT_FALSE(user.has_value());
        EXPECT_EQ(user.error().type, ErrorType::unknown);
        EXPECT_EQ(user.error().message, QStringLiteral("Something went wrong!"));
        processEvents();
        EXPECT_EQ(errorLogSize(), logged + 1) << "logged once";
    }
}

TEST_F(RestApiTest, ServerFailuresAndRefusedConnectionsAreServerType)
{
    fault(QStringLiteral("/api/referral/stats"), 500, R"({"message":"boom"})");
    ReferralDataSource source(*network);
    ReferralRepositoryImpl referral(source);
    const auto stats = await(referral.getReferralStats());
    ASSERT_FALSE(stats.has_value());
    EXPECT_EQ(stats.error().type, ErrorType::server);

    // A backend that is not there.
    const quint16 closedPort = test::closedPort();
    Network offline(storage->reader(StorageKeys::principalId), QStringLiteral("http://127.0.0.1:%1/api").arg(closedPort));
    await(offline.initialize());
    HomeRemoteDataSource offlineSource(offline);
    HomeRepositoryImpl offlineRepository(offlineSource);
    const auto refused = await(offlineRepository.getUserData());
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().type, ErrorType::server);
}

TEST_F(RestApiTest, UnknownPrincipalGets401AndSignsOut)
{
    int signOuts = 0;
    network->setSignOut([&signOuts]() -> QCoro::Task<> {
        ++signOuts;
        co_return;
    });
    store->set(StorageKeys::principalId, QStringLiteral("aaaaa-aa"));
    const auto user = await(repository->getUserData());
    processEvents();
    ASSERT_FALSE(user.has_value());
    EXPECT_EQ(user.error().type, ErrorType::server);
    EXPECT_EQ(signOuts, 1);
}

Json chartRow(const QString& date, double job)
{
    return {{"date", date.toStdString()}, {"jobRewards", job}, {"uptimeRewards", 1.0}, {"totalRewards", job + 1.0}};
}

// The virtual clock reads 2025-03-07 14:05 local time: the window is 2025-02-20 … 2025-03-07.
TEST_F(RestApiTest, ChartHasSixteenDaysWithFillersInDateOrder)
{
    setUser({{"chartRows",
              {chartRow(QStringLiteral("2025-03-07"), 5), chartRow(QStringLiteral("2025-03-01"), 2), chartRow(QStringLiteral("2025-03-01"), 9),
               chartRow(QStringLiteral("2025-02-19"), 7), chartRow(QStringLiteral("2025-03-08"), 7), Json{{"date", nullptr}, {"jobRewards", 1}}}}});
    const auto chart = await(repository->getChartData());
    ASSERT_TRUE(chart.has_value());
    ASSERT_EQ(chart->size(), 16);
    EXPECT_EQ(chart->front().date, QStringLiteral("2025-02-20"));
    EXPECT_EQ(chart->back().date, QStringLiteral("2025-03-07"));
    EXPECT_DOUBLE_EQ(chart->back().jobRewards, 5);
    for (int i = 1; i < chart->size(); ++i)
        EXPECT_LT(chart->at(i - 1).date, chart->at(i).date);
    const auto march1 = std::find_if(chart->begin(), chart->end(), [](const ChartEntity& c) { return c.date == QStringLiteral("2025-03-01"); });
    ASSERT_NE(march1, chart->end());
    EXPECT_DOUBLE_EQ(march1->jobRewards, 2) << "the first row of a date wins";
    EXPECT_EQ(chart->at(0), ChartEntity::filler(QStringLiteral("2025-02-20")));

    const Json requests = localnet.requests();
    EXPECT_EQ(requests.back()["query"], "startDate=2025-02-20&endDate=2025-03-07");
}

// Half an hour after midnight on the day after the spring clock change (the test zone is
// Europe/Berlin): the window is still 03-15 … 03-30, and the row of 03-29 is kept.
class RestApiAfterClockChangeTest : public RestApiTest {
protected:
    [[nodiscard]] QDateTime startTime() const override { return QDateTime(QDate(2026, 3, 30), QTime(0, 30)); }
};

TEST_F(RestApiAfterClockChangeTest, ChartWindowStepsByCalendarDay)
{
    setUser({{"chartRows", {chartRow(QStringLiteral("2026-03-29"), 4), chartRow(QStringLiteral("2026-03-15"), 3)}}});
    const auto chart = await(repository->getChartData());
    ASSERT_TRUE(chart.has_value());
    ASSERT_EQ(chart->size(), 16);
    EXPECT_EQ(chart->front().date, QStringLiteral("2026-03-15"));
    EXPECT_DOUBLE_EQ(chart->front().jobRewards, 3);
    EXPECT_EQ(chart->at(14).date, QStringLiteral("2026-03-29"));
    EXPECT_DOUBLE_EQ(chart->at(14).jobRewards, 4);
    EXPECT_EQ(chart->back().date, QStringLiteral("2026-03-30"));
    EXPECT_EQ(localnet.requests().back()["query"], "startDate=2026-03-15&endDate=2026-03-30");
}

TEST_F(RestApiTest, EmptyChartBecomesOneFillerBarForToday)
{
    for (const Json& rows : {Json::array(), Json(nullptr)}) {
        setUser({{"chartRows", rows}});
        const auto chart = await(repository->getChartData());
        ASSERT_TRUE(chart.has_value());
        ASSERT_EQ(chart->size(), 1);
        EXPECT_EQ(chart->front(), ChartEntity::filler(QStringLiteral("2025-03-07")));
    }
}

TEST_F(RestApiTest, RewardPagesPassPageAndLimitThrough)
{
    const auto page = await(repository->getRewardHistory(30, 3));
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(localnet.requests().back()["query"], "page=3&limit=30");
    EXPECT_EQ(page->pagination, (HistoryPagination{3, 4, 30}));
    EXPECT_EQ(page->rewards.size(), 30);
    EXPECT_EQ(page->rewards[0].jobId, QStringLiteral("-")); // the 61st reward has no job id
    EXPECT_EQ(page->rewards[1].jobId, QStringLiteral("job-1061"));
}

TEST_F(RestApiTest, RewardRowsAndMissingData)
{
    setUser({{"rewards", {{{"completeAt", 0}, {"state", "completed"}, {"amount", 1.5}, {"type", "JOB"}}}}});
    const auto page = await(repository->getRewardHistory(10, 1));
    ASSERT_TRUE(page.has_value());
    ASSERT_EQ(page->rewards.size(), 1);
    EXPECT_EQ(page->rewards[0].completeAt, QDateTime::fromMSecsSinceEpoch(0).toLocalTime());
    EXPECT_EQ(page->rewards[0].jobId, QStringLiteral("-"));

    fault(QStringLiteral("/api/node/user/reward-history"), 200, "{}");
    const auto empty = await(repository->getRewardHistory(10, 1));
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->rewards.isEmpty());
    EXPECT_EQ(empty->pagination, (HistoryPagination{1, 1, 0}));

    localnet.control("DELETE", QStringLiteral("/_control/faults"));
    setUser({{"rewards", {{{"completeAt", "yesterday"}, {"state", "completed"}, {"amount", 1.5}, {"type", "JOB"}}}}});
    const auto wrong = await(repository->getRewardHistory(10, 1));
    ASSERT_FALSE(wrong.has_value());
    EXPECT_EQ(wrong.error().type, ErrorType::unknown);
}

TEST_F(RestApiTest, ReferralCalls)
{
    AppDataSource app(*network);
    ReferralDataSource source(*network);
    EXPECT_FALSE(await(app.referralStatus()));
    try {
        (void)await(app.submitReferral(QStringLiteral("NOPE")));
        ADD_FAILURE() << "an invalid code must fail";
    } catch (const HttpFailure& f) {
        ASSERT_TRUE(f.response().has_value());
        EXPECT_EQ(f.response()->data["message"], "Invalid referral code");
    }
    EXPECT_EQ(await(app.submitReferral(QStringLiteral("QNL-7F3K"))), QStringLiteral("Referral code applied"));
    EXPECT_EQ(localnet.requests().back()["body"], R"({"referral_code":"QNL-7F3K"})");
    EXPECT_TRUE(await(app.referralStatus()));

    setUser({{"referralStats", {{"total_referral_rewards", 42.5}, {"total_referrals", 3.9}, {"pending_referrals", nullptr}}}});
    const ReferralStatsEntity stats = await(source.getReferralStats());
    EXPECT_DOUBLE_EQ(stats.totalReferralRewards, 42.5);
    EXPECT_EQ(stats.totalReferrals, 3);
    EXPECT_EQ(stats.pendingReferrals, 0);
    EXPECT_DOUBLE_EQ(stats.l1ReferralRewards, 0);
}

TEST_F(RestApiTest, SpeedChecks)
{
    localnet.control("PUT", QStringLiteral("/_control/download-size"), {{"bytes", 250000}});
    const auto ping = await(repository->getSpeedTestPing());
    ASSERT_TRUE(ping.has_value());
    EXPECT_GE(*ping, 0);
    const auto speed = await(repository->getSpeedTestNetworkQuality());
    ASSERT_TRUE(speed.has_value());
    // The virtual clock does not move during the download: no elapsed time gives 0.0.
    EXPECT_DOUBLE_EQ(*speed, 0.0);
    EXPECT_TRUE(localnet.requests().back()["path"] == "/api/speed_check/download");
}

TEST(DownloadSpeedTest, Arithmetic)
{
    struct Case {
        qint64 bytes;
        qint64 ms;
        double mbps;
    };
    for (const Case& c : {Case{5000000, 2000, 20.0}, Case{0, 2000, 0.0}, Case{1000, 0, 0.0}, Case{125000, 1000, 1.0}})
        EXPECT_DOUBLE_EQ(HomeRemoteDataSource::downloadMbps(c.bytes, c.ms), c.mbps) << c.bytes << " bytes in " << c.ms << " ms";
}

} // namespace
} // namespace qn
