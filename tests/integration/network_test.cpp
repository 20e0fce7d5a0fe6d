// The HTTP client against a real HTTP server on 127.0.0.1.
#include "app_fixture.h"
#include "await.h"
#include "test_http_server.h"

#include "app/overlay_http_observer.h"
#include "core/async/spawn.h"
#include "core/diagnostics/file_logger.h"
#include "core/log/log.h"
#include "core/network/network.h"
#include "core/network/network_error.h"
#include "core/storage/secure_storage.h"
#include "core/storage/storage_keys.h"
#include "core/overlay/loading_overlay.h"

#include <QTcpServer>
#include <QTest>

#include <algorithm>
#include <array>

namespace qn {
namespace {

using namespace std::chrono_literals;
using test::await;
using test::TestHttpServer;

// Each test here scripts answers on a local TestHttpServer, runs calls through a Network, and then
// compares three records: what the server received, what the console writer collected and what the
// error log holds. SetUp builds the client on the fixture's store, so a test can change the stored
// principal before its call. Time limits are tested by moving the fixture's clock by hand, while
// QTest waits give the real sockets and the event loop time to react. Tests that need another base
// address build their own Network from the same storage.
class NetworkTest : public test::AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        // The storage is built on the base fixture's store, so the base SetUp has to come first.
        // Tests later write to that store directly.
        storage = std::make_unique<SecureStorage>(store);
        // Blocks are appended, never replaced, so one search of the string covers everything
        // logged since SetUp.
        Log::setConsoleWriter([this](const QString& block) { console += block; });
        // The client gets a reader, not a value: tests that write the principal after SetUp still
        // see it in their request headers.
        network = std::make_unique<Network>(storage->reader(StorageKeys::principalId), server.origin() + QStringLiteral("/api"));
        network->setObserver(std::make_shared<OverlayHttpObserver>()); // as the application wires it
        await(network->initialize());
        // Counting instead of really signing out lets a test tell one sign-out from none or from
        // several.
        network->setSignOut([this]() -> QCoro::Task<> {
            ++signOuts;
            co_return;
        });
        server.route("/api/node/user/data", {200, "application/json", R"({"balance":"12.5"})"});
    }
    void TearDown() override
    {
        // The overlay is reached through static calls and is not a member, so a shown one would
        // carry over into the next test.
        LoadingOverlay::dismiss();
        // The client goes before the base is torn down. Left to the member destructors, it would
        // outlive AppFixture::TearDown.
        network.reset();
        AppFixture::TearDown();
    }

    // Runs a call to its end; returns the failure it ended with, if any.
    std::optional<HttpFailure> failureOf(QCoro::Task<HttpResponse> call)
    {
        // Only HttpFailure becomes a return value. Another exception type passes through and fails
        // the test.
        try {
            (void)await(std::move(call));
        } catch (const HttpFailure& f) {
            return f;
        }
        return std::nullopt;
    }

    // Callers run processEvents() first, so that work still queued on the event loop is done
    // before the file is read.
    [[nodiscard]] QString errorLog() const { return readLog(QStringLiteral("error_logs.json")); }

    // Members are destroyed in reverse order, so the server and the storage declared here outlive
    // the client that uses them.
    TestHttpServer server;
    std::unique_ptr<SecureStorage> storage; // on the fixture's store
    std::unique_ptr<Network> network;
    int signOuts = 0;
    QString console;
};

TEST_F(NetworkTest, SignedOutRequestsGoWithoutPrincipalHeaders)
{
    const HttpResponse response = await(network->get(QStringLiteral("/node/user/data")));
    EXPECT_EQ(response.statusCode, 200);
    EXPECT_EQ(response.data["balance"], "12.5");
    // This has to be an ASSERT: the next line indexes the list, which must not happen when no
    // request arrived.
    ASSERT_EQ(server.requests.size(), 1);
    const auto& headers = server.requests[0].headers;
    EXPECT_FALSE(headers.contains("authorization"));
    EXPECT_FALSE(headers.contains("x-user-principal-id"));
    EXPECT_EQ(headers.value("user-agent"), "quenlo-http/4.0.6");
}

TEST_F(NetworkTest, RequestTargetsAreNeverEmpty)
{
    // A base address without a path, and a call for no further path: the request line still
    // names "/", as strict servers require.
    server.route("/", {200, "application/json", R"({"ok":true})"});
    // This client's base is the bare origin without "/api", so an empty path leaves nothing to put
    // in the request line.
    Network bare(storage->reader(StorageKeys::principalId), server.origin());
    await(bare.initialize());
    (void)await(bare.get(QString()));
    (void)await(bare.get(QString(), nlohmann::ordered_json{{"x", "1"}}));
    ASSERT_EQ(server.requests.size(), 2);
    EXPECT_EQ(server.requests[0].target, "/");
    // With parameters the slash still comes first: an empty path and x=1 give "/?x=1", not "?x=1".
    EXPECT_EQ(server.requests[1].target, "/?x=1");
}

TEST_F(NetworkTest, SignedInRequestsCarryThePrincipalTwice)
{
    // The id is stored after initialize() has already run, so this also shows that it is not fixed
    // at start-up.
    store->set(StorageKeys::principalId, QStringLiteral("2vxsx-fae"));
    (void)await(network->get(QStringLiteral("/node/user/data"), {{"page", 2}, {"limit", 30}, {"principal_id", "a b&c"}}));
    ASSERT_EQ(server.requests.size(), 1);
    // The base path "/api" is put before the call's path, and the parameters keep the order in
    // which they were written. In "a b&c" the space becomes %20 and the ampersand %26. Left as it
    // is, the ampersand would end the value and start another parameter.
    EXPECT_EQ(server.requests[0].target, "/api/node/user/data?page=2&limit=30&principal_id=a%20b%26c");
    EXPECT_EQ(server.requests[0].headers.value("authorization"), "2vxsx-fae");
    EXPECT_EQ(server.requests[0].headers.value("x-user-principal-id"), "2vxsx-fae");
}

TEST_F(NetworkTest, ARequestWithItsOwnAuthorizationKeepsItAndIsMaskedInLogs)
{
    // A principal is stored on purpose: without one, the missing principal header below would
    // prove nothing.
    store->set(StorageKeys::principalId, QStringLiteral("2vxsx-fae"));
    // The route has no "/api" prefix because twitterGet takes a full URL and does not use the
    // client's base address. The 401 makes the call reach the error log as well as the console.
    server.route("/1.1/account/verify_credentials.json", {401, "application/json", R"({"errors":[{"code":89}]})"});
    const QString authorization = QStringLiteral("OAuth oauth_signature=\"sig-that-must-not-leak\"");
    const auto failure = failureOf(network->twitterGet(QUrl(server.origin() + QStringLiteral("/1.1/account/verify_credentials.json?include_email=true")),
                                                       {{QStringLiteral("Authorization"), authorization}}));
    ASSERT_EQ(server.requests.size(), 1);
    EXPECT_EQ(server.requests[0].headers.value("authorization"), authorization.toUtf8());
    EXPECT_FALSE(server.requests[0].headers.contains("x-user-principal-id"));
    // A 401 from any host signs out.
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(signOuts, 1);
    processEvents();
    for (const QString& text : {console, errorLog()}) {
        EXPECT_FALSE(text.contains(QStringLiteral("sig-that-must-not-leak")));
        // The masked line must be present too. Without this check an empty log would also pass the
        // one above.
        EXPECT_TRUE(text.contains(QStringLiteral("Authorization: ********")));
    }
}

TEST_F(NetworkTest, OnlyA401HidesTheOverlayAndSignsOut)
{
    struct Case {
        int status;
        HttpFailureKind kind;
        bool signsOut;
    };
    // A 401 is reported as cancel, not as a bad response. The 404 and the 500 show that other
    // error statuses leave the overlay and the session alone.
    const Case cases[] = {{401, HttpFailureKind::cancel, true}, {404, HttpFailureKind::badResponse, false}, {500, HttpFailureKind::badResponse, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // The counter and the overlay are shared by all rounds, so both are set again here.
        // Otherwise the 401 of the first round would decide the results of the later ones.
        signOuts = 0;
        LoadingOverlay::show();
        server.route("/api/status", {c.status, "application/json", R"({"message":"nope"})"});
        const auto failure = failureOf(network->get(QStringLiteral("/status")));
        // The overlay and the sign-out count are checked only after pending events have run.
        processEvents();
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->kind(), c.kind);
        EXPECT_EQ(signOuts, c.signsOut ? 1 : 0);
        EXPECT_EQ(LoadingOverlay::isShown(), !c.signsOut);
        if (c.signsOut) {
            EXPECT_EQ(failure->message(), QString::fromLatin1(Network::kUnauthorizedMessage));
        } else {
            // For statuses other than 401 the failure carries the response with its parsed body,
            // so a caller can still read the server's message.
            ASSERT_TRUE(failure->response().has_value());
            EXPECT_EQ(failure->response()->statusCode, c.status);
            EXPECT_EQ(failure->response()->data["message"], "nope");
        }
    }
}

TEST_F(NetworkTest, RefusedConnectionIsAServerFailureAndIsLogged)
{
    const quint16 closedPort = test::closedPort();
    Network offline(storage->reader(StorageKeys::principalId), QStringLiteral("http://127.0.0.1:%1/api").arg(closedPort));
    await(offline.initialize());
    const auto failure = failureOf(offline.get(QStringLiteral("/node/user/data")));
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->kind(), HttpFailureKind::connectionError);
    // No server answered, so there is no response to attach. The log entry checked below depends
    // on this.
    EXPECT_FALSE(failure->response().has_value());

    // Building the error record also writes to the log, which is why two entries are expected
    // below: one from the client and one from this call.
    const NetworkError error = NetworkError::fromNetwork(*failure, std::nullopt, QStringLiteral("#0 test"));
    EXPECT_EQ(error.type, ErrorType::server);
    EXPECT_EQ(error.message, QStringLiteral("Something went wrong!"));
    processEvents();
    const auto entries = await(FileLogger::readLogs());
    ASSERT_EQ(entries.size(), 2u);
    // The logger's entry: no response, so "null" as status and no response part.
    const QString logged = QString::fromStdString(entries[0]["message"].get<std::string>());
    EXPECT_TRUE(logged.startsWith(QStringLiteral("RESPONSE: GET http://127.0.0.1:%1/api/node/user/data [null]\n").arg(closedPort))) << logged.toStdString();
    EXPECT_TRUE(logged.endsWith(QStringLiteral("null\n\n\nERROR: null\n\n"))) << logged.toStdString();
    EXPECT_EQ(entries[0]["trace"], "null");
    // The error record's own entry.
    EXPECT_EQ(entries[1]["message"], "TYPE: ErrorType.server, MESSAGE: Something went wrong!, ERROR: " + std::string(failure->what()));
    // The trace given to fromNetwork is stored unchanged, while the client's own entry has "null"
    // there.
    EXPECT_EQ(entries[1]["trace"], "#0 test");
}

TEST_F(NetworkTest, ASlowAnswerIsWaitedForWhileItKeepsArriving)
{
    // The last field makes the server hold the request open without answering. The test later
    // writes the answer itself through writeToHeld.
    server.route("/api/slow", {200, "application/json", "{}", true});
    std::optional<HttpFailure> failure;
    bool finished = false;
    // The lambda captures nothing and gets its state as parameters. The closure is a temporary
    // that is gone after this statement, so captures would dangle once the coroutine resumes,
    // while parameters live in the coroutine's frame. The referenced locals must outlive the call.
    spawn([](Network& n, std::optional<HttpFailure>& f, bool& done) -> QCoro::Task<> {
        try {
            (void)co_await n.get(QStringLiteral("/slow"));
        } catch (const HttpFailure& e) {
            f = e;
        }
        // The flag is set after success and after an HttpFailure alike. Whether the optional holds
        // a value tells the two apart.
        done = true;
    }(*network, failure, finished));
    // The request must have reached the server before the clock moves, or the time would count
    // against the connection phase.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests.size() == 1; }, 5000));
    QTest::qWait(50);
    // Past the connection phase, silent for just under the limit.
    clock->advance(Network::kConnectTimeout + Network::kSilenceTimeout - 1s);
    QTest::qWait(50);
    EXPECT_FALSE(finished) << "a connected call is not limited by the connection phase";
    // The head of the answer arrives; the body keeps the call open for another spell.
    server.writeToHeld("HTTP/1.1 200 Test\r\nContent-Type: application/json\r\nContent-Length: 11\r\n\r\n{\"a\":");
    // The head announces 11 bytes but only the 5 of {"a": were sent, so the answer stays
    // incomplete. The wait lets them reach the client before the clock moves on.
    QTest::qWait(100);
    // With limits of 30 and 60 seconds, the clock stood at 89 seconds when the bytes came and now
    // goes to 149. The call must still be open there, and ends only in the next step, at 209
    // seconds.
    clock->advance(1s + Network::kSilenceTimeout - 1s);
    QTest::qWait(50);
    EXPECT_FALSE(finished) << "an answer that is arriving must not be cut off";
    // Then nothing more: a whole spell of silence ends it.
    clock->advance(Network::kSilenceTimeout);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 5000));
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->kind(), HttpFailureKind::receiveTimeout);
    EXPECT_EQ(failure->message(), QStringLiteral("Nothing of the answer arrived for 60 seconds"));
}

TEST_F(NetworkTest, UnansweredCallsEndAfterTheirSilenceAndNoLongerHoldUpLaterCalls)
{
    server.route("/api/slow", {200, "application/json", "{}", true});
    server.route("/api/fine", {200, "application/json", "{\"ok\":true}"});
    // The path is taken by value, so the coroutine keeps its own copy after the caller's temporary
    // string is gone.
    const auto call = [](Network& n, QString path, std::optional<HttpFailure>& f, bool& done) -> QCoro::Task<> {
        try {
            (void)co_await n.get(path);
        } catch (const HttpFailure& e) {
            f = e;
        }
        done = true;
    };
    // The platform's client keeps six connections per server.
    std::array<std::optional<HttpFailure>, 6> failures;
    std::array<bool, 6> ended{};
    for (std::size_t i = 0; i < failures.size(); ++i)
        spawn(call(*network, QStringLiteral("/slow"), failures[i], ended[i]));
    // All six requests must be at the server first, so that each connection is taken before the
    // seventh call starts.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests.size() == 6; }, 5000));
    QTest::qWait(50);
    // This takes the six calls past the connection phase, so the one step of kSilenceTimeout
    // further down is enough to end them.
    clock->advance(Network::kConnectTimeout);
    QTest::qWait(50);
    std::optional<HttpFailure> fineFailure;
    bool fineEnded = false;
    spawn(call(*network, QStringLiteral("/fine"), fineFailure, fineEnded));
    QTest::qWait(300);
    EXPECT_FALSE(fineEnded) << "the seventh call waits for a connection";
    // The count at the server shows that the seventh request has not been sent at all, rather than
    // sent and left unanswered.
    EXPECT_EQ(server.requests.size(), 6);
    // The six silent calls end at their limit, and the waiting call goes out and is answered.
    clock->advance(Network::kSilenceTimeout);
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::all_of(ended.begin(), ended.end(), [](bool e) { return e; }); }, 5000));
    for (const auto& f : failures) {
        ASSERT_TRUE(f.has_value());
        EXPECT_EQ(f->kind(), HttpFailureKind::receiveTimeout);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return fineEnded; }, 5000));
    // The seventh call stood in the queue while the clock moved by the whole silence limit, and it
    // must still succeed. The text after << is evaluated only when the check fails, so the empty
    // optional is not read otherwise.
    EXPECT_FALSE(fineFailure.has_value()) << fineFailure->what();
}

TEST_F(NetworkTest, TheWayOutAbortsTheCallsStillWaitingAndEachEndsCancelled)
{
    server.route("/api/slow", {200, "application/json", "{}", true});
    std::array<std::optional<HttpFailure>, 3> failures;
    std::array<bool, 3> ended{};
    const auto call = [](Network& n, std::optional<HttpFailure>& f, bool& done) -> QCoro::Task<> {
        try {
            (void)co_await n.get(QStringLiteral("/slow"));
        } catch (const HttpFailure& e) {
            f = e;
        }
        done = true;
    };
    for (std::size_t i = 0; i < failures.size(); ++i)
        spawn(call(*network, failures[i], ended[i]));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests.size() == 3; }, 5000));
    // Calls count as pending until they have ended, and the count must be back at zero after the
    // abort.
    EXPECT_EQ(network->pendingCalls(), 3);
    network->abortAll();
    // The aborted coroutines may finish only when the event loop runs, so the test waits for each
    // flag instead of checking at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::all_of(ended.begin(), ended.end(), [](bool e) { return e; }); }, 5000));
    for (const auto& f : failures) {
        ASSERT_TRUE(f.has_value());
        // An abort gives the same kind as a 401, so the kind alone does not tell a caller which of
        // the two happened.
        EXPECT_EQ(f->kind(), HttpFailureKind::cancel);
    }
    EXPECT_EQ(network->pendingCalls(), 0);
}

TEST_F(NetworkTest, TheConnectionPhaseEndsAfterThirtySeconds)
{
    // The port is declared before the client, so it is still there when the client is destroyed.
    test::UnansweredPort port;
    Network stuck(storage->reader(StorageKeys::principalId), QStringLiteral("http://127.0.0.1:%1/api").arg(port.port()));
    await(stuck.initialize());
    std::optional<HttpFailure> failure;
    bool finished = false;
    spawn([](Network& n, std::optional<HttpFailure>& f, bool& done) -> QCoro::Task<> {
        try {
            (void)co_await n.get(QStringLiteral("/node/user/data"));
        } catch (const HttpFailure& e) {
            f = e;
        }
        done = true;
    }(stuck, failure, finished));
    QTest::qWait(200);
    // The clock first goes to one second before the limit, where the call must be open, then
    // exactly onto it. A limit that is too short fails the first check, one that is too long the
    // wait after it.
    clock->advance(Network::kConnectTimeout - 1s);
    QTest::qWait(50);
    EXPECT_FALSE(finished);
    clock->advance(1s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 5000));
    ASSERT_TRUE(failure.has_value());
    // The kind differs from the receiveTimeout of a connected but silent server, so callers can
    // tell the two phases apart.
    EXPECT_EQ(failure->kind(), HttpFailureKind::connectionTimeout);
}

TEST_F(NetworkTest, AnUnreadableStoreSignsOutAndSendsNothing)
{
    // The principal is read before anything is sent. A failing read must end the call there, and
    // not let it go out as a signed-out request.
    store->mode = test::MemoryStore::Mode::failing;
    LoadingOverlay::show();
    const auto failure = failureOf(network->get(QStringLiteral("/node/user/data")));
    processEvents();
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->kind(), HttpFailureKind::cancel);
    EXPECT_EQ(failure->message(), QStringLiteral("Failed to read principalId from secure storage"));
    EXPECT_TRUE(server.requests.isEmpty());
    EXPECT_EQ(signOuts, 1);
    EXPECT_FALSE(LoadingOverlay::isShown());
    // The file name carries the date of the fixture's virtual clock, not the real day.
    EXPECT_TRUE(readLog(QStringLiteral("2025-03-07_crash.log")).contains(QStringLiteral("ERROR: Failed to read principalId from secure storage\n")));
}

TEST_F(NetworkTest, RawBytesAreKeptAndLoggedOnlyAsACount)
{
    // A long run of one letter is easy to find: had the body been logged as text, "ZZZZ" would
    // turn up in the console.
    server.route("/api/speed_check/download", {200, "application/octet-stream", QByteArray(1000, 'Z')});
    const HttpResponse response = await(network->getBytes(QStringLiteral("/speed_check/download")));
    EXPECT_EQ(response.bytes.size(), 1000);
    EXPECT_TRUE(console.contains(QStringLiteral("Response data: [Binary data, 1000 bytes]")));
    EXPECT_FALSE(console.contains(QStringLiteral("ZZZZ")));
}

TEST_F(NetworkTest, PostSendsItsBodyAsJson)
{
    server.route("/api/referral/register", {200, "application/json", R"({"success":true})"});
    (void)await(network->post(QStringLiteral("/referral/register"), {{"referral_code", "ABC123"}, {"principal_id", "2vxsx-fae"}}));
    ASSERT_EQ(server.requests.size(), 1);
    EXPECT_EQ(server.requests[0].method, "POST");
    // The keys must arrive in the order they were written, because the body is compared as exact
    // text.
    EXPECT_EQ(server.requests[0].body, R"({"referral_code":"ABC123","principal_id":"2vxsx-fae"})");
    // Only the start is compared, so a charset after the media type would be accepted.
    EXPECT_TRUE(server.requests[0].headers.value("content-type").startsWith("application/json"));
    EXPECT_TRUE(console.contains(QStringLiteral(R"({"referral_code":"ABC123","principal_id":"2vxsx-fae"})")));
}

TEST_F(NetworkTest, A404WithABodyLogsTheResponseHeadersAndBody)
{
    server.route("/api/missing", {404, "application/json", R"({"message":"User not found"})"});
    (void)failureOf(network->get(QStringLiteral("/missing")));
    processEvents();
    const auto entries = await(FileLogger::readLogs());
    // There is one entry here, not two: no NetworkError is built from the failure, so only the
    // client's own logging writes.
    ASSERT_EQ(entries.size(), 1u);
    const QString logged = QString::fromStdString(entries[0]["message"].get<std::string>());
    EXPECT_TRUE(logged.contains(QStringLiteral("ERROR: 404\n\n")));
    // The route does not set this header, so it comes from the test server. Its two values are
    // logged as one bracketed list.
    EXPECT_TRUE(logged.contains(QStringLiteral("x-test: [one, two]\n")));
    EXPECT_TRUE(logged.endsWith(QStringLiteral("{\"message\":\"User not found\"}\n"))) << logged.toStdString();
    EXPECT_EQ(entries[0]["trace"], "null");
}

TEST_F(NetworkTest, TokenRepliesAreMaskedWhereverTheyAreLogged)
{
    const QByteArray reply = "oauth_token=tok-must-not-leak&oauth_token_secret=sec-must-not-leak&user_id=12&screen_name=ada";
    server.route("/oauth/access_token", {200, "text/html", reply});
    // The same reply comes once with 200 and once with 403, so that it also takes the failure path
    // into the error log.
    server.route("/oauth/request_token", {403, "text/plain", reply});
    const HttpResponse response = await(network->twitterPost(QUrl(server.origin() + QStringLiteral("/oauth/access_token")), {}));
    EXPECT_EQ(response.data, reply.toStdString()); // the caller gets the real text
    (void)failureOf(network->twitterPost(QUrl(server.origin() + QStringLiteral("/oauth/request_token")), {}));
    processEvents();
    for (const QString& text : {console, errorLog()}) {
        EXPECT_FALSE(text.contains(QStringLiteral("must-not-leak")));
        // Only the two token values are masked. The user_id after them stays readable, so masking
        // must stop at the next ampersand.
        EXPECT_TRUE(text.contains(QStringLiteral("oauth_token=********&oauth_token_secret=********&user_id=12")));
    }
}

} // namespace
} // namespace qn
