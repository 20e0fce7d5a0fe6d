// The WebSocket channel service against localnet's job channel.
#include "app_fixture.h"
#include "await.h"
#include "localnet_process.h"
#include "raw_http.h"

#include "core/diagnostics/file_logger.h"
#include "core/log/log.h"
#include "core/network/web_socket_service.h"

#include <QSignalSpy>
#include <QTest>

namespace qn {
namespace {

using test::await;

// Exercises the channel service from both ends: control calls make localnet push frames, close or
// refuse, while signal spies watch the service's stream. What the service sent is read back from
// localnet, and its log lines from a captured console. Frames and endings arrive on later turns of
// the event loop, so tests attach their spies first, then trigger the event and wait with a time
// limit.
class WebSocketTest : public test::AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        ASSERT_TRUE(localnet.isRunning());
        // Console output is collected in memory, so a test can look for a log line or show that it
        // is absent.
        Log::setConsoleWriter([this](const QString& block) { console += block; });
    }
    [[nodiscard]] QUrl channelUrl(const QString& principal = QStringLiteral("em77e-bvlzu-aq")) const
    {
        QUrl url(localnet.wsBase() + QStringLiteral("/"));
        // The space is already percent-encoded here. With the default principal the query reads
        // principalId=Bearer%20em77e-bvlzu-aq, which the server decodes to "Bearer
        // em77e-bvlzu-aq".
        url.setQuery(QStringLiteral("principalId=Bearer%20") + principal);
        return url;
    }
    void connectService() { await(service.connect(channelUrl())); }
    // Asks localnet anew on each call, so it can be polled while frames are still on their way.
    nlohmann::ordered_json received() { return localnet.control("GET", QStringLiteral("/_control/ws/received")); }

    test::LocalnetProcess localnet;
    WebSocketService service;
    QString console;
};

TEST_F(WebSocketTest, FramesReachEveryListenerOnALaterTurn)
{
    // There is no stream before the first connect, so listeners can be attached only after it.
    EXPECT_EQ(service.stream(), nullptr);
    connectService();
    ASSERT_NE(service.stream(), nullptr);
    EXPECT_TRUE(service.isConnected());
    EXPECT_FALSE(service.manuallyClosed());

    QSignalSpy first(service.stream(), &WebSocketStream::message);
    QSignalSpy second(service.stream(), &WebSocketStream::message);
    localnet.control("POST", QStringLiteral("/_control/ws/send"), {{"text", R"({"type":"REGISTERED","clientId":"c-1"})"}});
    // Both counts must be exactly one: each listener gets the frame, and neither takes it from the
    // other.
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.count() == 1 && second.count() == 1; }, 5000));
    EXPECT_EQ(first.at(0).at(0).toString(), QStringLiteral(R"({"type":"REGISTERED","clientId":"c-1"})"));
}

TEST_F(WebSocketTest, AMessageOfMoreThanAMebibyteClosesTheChannelUnread)
{
    connectService();
    QSignalSpy messages(service.stream(), &WebSocketStream::message);
    QSignalSpy ended(service.stream(), &WebSocketStream::done);
    // Just within the limit (the JSON text of the control call adds nothing to the frame).
    const std::string fits(static_cast<size_t>(WebSocketService::kMaxIncomingMessage) - 2, 'a');
    // The two quotes bring the frame to exactly the limit: kMaxIncomingMessage - 2 letters plus 2.
    // The limit itself is therefore still accepted.
    localnet.control("POST", QStringLiteral("/_control/ws/send"), {{"text", "\"" + fits + "\""}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return messages.count() == 1; }, 10000));
    EXPECT_EQ(messages.at(0).at(0).toString().size(), WebSocketService::kMaxIncomingMessage);
    // One byte beyond it: not read, and the channel ends (the node opens a new one).
    localnet.control("POST", QStringLiteral("/_control/ws/send"), {{"text", "\"" + fits + "a\""}});
    // Waiting for the end first gives the message count below its meaning: the channel is over,
    // and the oversized frame was not delivered.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended.count() == 1; }, 10000));
    EXPECT_EQ(messages.count(), 1);
    EXPECT_FALSE(service.isConnected());
}

TEST_F(WebSocketTest, SendWritesTheLogLineOnlyWhenAsked)
{
    connectService();
    service.send(QStringLiteral(R"({"text":"hello"})"));
    // The second argument silences the log line only. The frame still goes out, which is why two
    // frames are expected below.
    service.send(QStringLiteral(R"({"text":"INTERNET_SPEED_TEST"})"), false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return received().size() == 2; }, 5000));
    EXPECT_EQ(received()[0], R"({"text":"hello"})");
    EXPECT_TRUE(console.contains(QStringLiteral(R"(WebSocketService: Sending data: {"text":"hello"})")));
    EXPECT_FALSE(console.contains(QStringLiteral("INTERNET_SPEED_TEST")));
}

TEST_F(WebSocketTest, PeerCloseEndsTheStreamWhileNotManuallyClosed)
{
    connectService();
    // The spy has to be in place before the close is asked for, as a signal emitted earlier would
    // be missed.
    QSignalSpy done(service.stream(), &WebSocketStream::done);
    localnet.control("POST", QStringLiteral("/_control/ws/close"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.count() == 1; }, 5000));
    // The flag separates a lost connection from one the app ended itself: both emit done, but only
    // disconnect sets it.
    EXPECT_FALSE(service.manuallyClosed());
}

TEST_F(WebSocketTest, DisconnectEndsTheStreamAndDropsLaterSends)
{
    connectService();
    bool manualAtEnd = false;
    int ends = 0;
    // The listener is attached before disconnect because stream() is null afterwards. It reads the
    // flag inside the handler to prove that the flag is already set when the ending is delivered.
    QObject::connect(service.stream(), &WebSocketStream::done, [&] {
        ++ends;
        manualAtEnd = service.manuallyClosed();
    });
    service.disconnect();
    // The service lets go of the stream at once, yet the old stream must live on until its done
    // signal has gone out.
    EXPECT_EQ(service.stream(), nullptr);
    EXPECT_EQ(ends, 0) << "delivered on a later turn";
    ASSERT_TRUE(QTest::qWaitFor([&] { return ends == 1; }, 5000));
    EXPECT_TRUE(manualAtEnd);

    service.disconnect(); // nothing left to close
    EXPECT_TRUE(service.manuallyClosed());
    // A send without a connection is still logged but goes nowhere, so the log line does not prove
    // that a frame was sent.
    service.send(QStringLiteral("after"));
    EXPECT_TRUE(console.contains(QStringLiteral("WebSocketService: Sending data: after")));
    // Nothing signals that a frame did not arrive, so a short wait gives a stray one time to show
    // up before localnet is asked.
    QTest::qWait(100);
    EXPECT_TRUE(received().empty());
}

TEST_F(WebSocketTest, FailedHandshakesAreLoggedAndPassedOn)
{
    localnet.control("PUT", QStringLiteral("/_control/ws/refuse"), {{"on", true}});
    EXPECT_THROW(connectService(), WebSocketError);
    EXPECT_FALSE(service.isConnected());
    // A stream can thus exist without a connection; use isConnected, not the pointer, to tell
    // whether the channel is up.
    EXPECT_NE(service.stream(), nullptr) << "the stream stays open with no events";
    EXPECT_THROW(await(service.connect(QUrl(QStringLiteral("http://127.0.0.1:1/not-a-socket")))), WebSocketError);
    processEvents();
    const auto entries = await(FileLogger::readLogs());
    // One entry for each of the two failed attempts: the refused handshake and the address that is
    // no socket.
    ASSERT_EQ(entries.size(), 2u);
    for (const auto& entry : entries)
        EXPECT_TRUE(QString::fromStdString(entry["message"].get<std::string>()).startsWith(QStringLiteral("WebSocketService: Failed to connect ")));

    // The same service object is used again, to show that failed attempts leave it able to
    // connect.
    localnet.control("PUT", QStringLiteral("/_control/ws/refuse"), {{"on", false}});
    connectService();
    EXPECT_TRUE(service.isConnected());
}

TEST_F(WebSocketTest, AnUnknownPrincipalIsClosedByTheServer)
{
    // This connect must succeed: the server accepts the handshake and closes the channel
    // afterwards, so the refusal arrives as done and not as an exception.
    await(service.connect(channelUrl(QStringLiteral("aaaaa-aa"))));
    QSignalSpy done(service.stream(), &WebSocketStream::done);
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.count() == 1; }, 5000));
    EXPECT_FALSE(service.manuallyClosed());
}

// localnet counts a registered node's uptime as the backend does: from the registration until the
// connection ends, today's from local midnight; a connection that never registered counts nothing.
TEST_F(WebSocketTest, LocalnetCountsTheUptimeOfARegisteredNodeOnly)
{
    const QString principal = QStringLiteral("em77e-bvlzu-aq");
    // Moves localnet's clock only, so hours and days of uptime pass without waiting.
    const auto clockAt = [&](const QDateTime& t) { localnet.control("POST", QStringLiteral("/_control/time"), {{"ms", t.toMSecsSinceEpoch()}}); };
    // The uptime texts of both documents, each as "total today".
    const auto uptime = [&] {
        QStringList texts;
        for (const char* path : {"/node/user/data", "/node/user/uptime"}) {
            const test::RawReply reply = test::rawHttp("GET", QUrl(localnet.apiBase() + QLatin1String(path)), {.authorization = principal.toUtf8()});
            const auto data = nlohmann::ordered_json::parse(reply.body.toStdString(), nullptr, false)["data"];
            // A missing field becomes "?", which matches none of the expected texts.
            texts << QString::fromStdString(data.value("totalUptime", std::string("?")) + " " + data.value("todayUptime", std::string("?")));
        }
        return texts;
    };
    // The default of -1 keeps a reply without the count from passing as 0 or 1 in the waits below.
    const auto registered = [&] { return localnet.control("GET", QStringLiteral("/_control/ws/clients")).value("registered", -1); };
    const auto registerNode = [&] {
        service.send(QStringLiteral(R"({"principal_id":"%1","twitter_screen_name":"ada_quenlo"})").arg(principal));
        // The clock may move only once localnet has counted the node; otherwise the registration
        // could fall after the jump and the uptime would start too late.
        ASSERT_TRUE(QTest::qWaitFor([&] { return registered() == 1; }, 5000));
    };
    const auto disconnect = [&] {
        service.disconnect();
        // The wait matters here too: the uptime must end before the clock is moved on.
        ASSERT_TRUE(QTest::qWaitFor([&] { return registered() == 0; }, 5000));
    };
    const QDateTime morning(QDate::currentDate(), QTime(9, 0));
    clockAt(morning);
    localnet.control("PUT", QStringLiteral("/_control/users/") + principal,
                     {{"userData", {{"user_principal_id", principal.toStdString()}, {"balance", "0"}, {"totalUptime", "00:00:00"}, {"todayUptime", "00:00:00"}}},
                      {"uptime", {{"totalUptime", "00:00:00"}, {"todayUptime", "00:00:00"}}}});

    connectService();
    clockAt(morning.addSecs(600));
    // The list holds the same text twice, once for each document, so both must agree.
    EXPECT_EQ(uptime(), QStringList(2, QStringLiteral("00:00:00 00:00:00"))) << "open, but not registered";
    registerNode();
    // 3723 seconds are 1 hour, 2 minutes and 3 seconds. The 600 seconds before the registration do
    // not count.
    clockAt(morning.addSecs(600 + 3723));
    EXPECT_EQ(uptime(), QStringList(2, QStringLiteral("01:02:03 01:02:03")));
    disconnect();
    clockAt(morning.addSecs(5 * 3600));
    EXPECT_EQ(uptime(), QStringList(2, QStringLiteral("01:02:03 01:02:03"))) << "nothing counts while the node is off";

    // On across midnight: today's uptime starts again at midnight; the total goes on.
    clockAt(QDateTime(morning.date(), QTime(23, 30)));
    connectService();
    registerNode();
    clockAt(QDateTime(morning.date().addDays(1), QTime(0, 15)));
    // From 23:30 to 00:15 are 45 minutes: 01:02:03 plus 00:45:00 gives a total of 01:47:03, of
    // which only the 15 minutes after midnight belong to today.
    EXPECT_EQ(uptime(), QStringList(2, QStringLiteral("01:47:03 00:15:00")));
    disconnect();
    clockAt(QDateTime(morning.date().addDays(2), QTime(10, 0)));
    // On a day without a connection today's uptime is back to zero, while the total stays as it
    // was.
    EXPECT_EQ(uptime(), QStringList(2, QStringLiteral("01:47:03 00:00:00"))) << "a day without the node";
    localnet.control("POST", QStringLiteral("/_control/time"), nlohmann::ordered_json::object());
}

} // namespace
} // namespace qn
