// The node's desktop notifications against a mock notification service (python3-dbusmock's
// notification daemon template) on a private session bus: the calls and their hints, an invoked
// action, one notice per change of state and the coalescing of a channel that comes and goes, the
// switch per kind, and the tray's message where no service runs.
#include "app_fixture.h"
#include "await_advancing.h"

#include "app/notifications/node_notifications.h"
#include "core/platform/desktop_notifications.h"
#include "core/storage/app_settings.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace qn {
namespace {

using namespace std::chrono_literals;

// Feeds a chain of HomeState values to NodeNotifications and checks what comes out of its two
// exits: Notify calls recorded by a mock daemon, or the tray callback. The fixture starts a
// private bus for each test but leaves the daemon to startDaemon, so a test can also begin with no
// service. makeNotifier ties bus, settings and callbacks to the objects under test; their effects
// collect in ran and trayMessages. Calls cross a real bus and are read back by polling, while the
// ten-minute limit for a lost channel is passed by advancing the fixture's clock.
constexpr const char* kEntry = "network.quenlo.QuenloNetwork";

// One Notify call as the mock recorded it.
struct NotifyCall {
    QString appName;
    // Id of the notice this one takes the place of; 0 asks for a new one.
    uint replaces = 0;
    QString icon;
    QString summary;
    QString body;
    // Flat pairs of key and label: two actions make four entries.
    QStringList actions;
    QVariantMap hints;
    // In milliseconds; -1 leaves the time on screen to the service.
    int timeout = 0;
};

// A private session bus with the mock notification daemon on it.
class MockNotificationBus {
public:
    // Leaves connection null if the bus prints no address within ten seconds. SetUp asserts on
    // that before a test body can use it.
    MockNotificationBus()
    {
        m_bus.setProcessChannelMode(QProcess::SeparateChannels);
        // The address goes to standard output, where it can be read, and --nofork keeps the bus in
        // the child process that the destructor kills.
        m_bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!m_bus.waitForReadyRead(10000))
            return;
        address = QString::fromUtf8(m_bus.readLine()).trimmed();
        // The connection has a name of its own, so it is separate from Qt's shared session bus
        // connection. The destructor needs the same name to close it.
        connection = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, QStringLiteral("quenlo-notification-test")));
    }
    ~MockNotificationBus()
    {
        // The daemon stops first, because stopDaemon still asks the connection whether the service
        // name is gone.
        stopDaemon();
        // Qt keeps a named connection open while a QDBusConnection object still refers to it, so
        // this one is released before the name is dropped.
        connection.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("quenlo-notification-test"));
        m_bus.kill();
        m_bus.waitForFinished(5000);
    }

    // True only once the service name is on the bus. A started process is not enough: Python still
    // has to load the template, and a notice sent before that would find no service.
    bool startDaemon()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Puts the mock on the private bus instead of the desktop's own session bus.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        m_daemon.setProcessEnvironment(env);
        m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Debian's python3 (the one python3-dbusmock belongs to), whatever else is first on the path.
        m_daemon.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"), QStringLiteral("notification_daemon")});
        return m_daemon.waitForStarted(10000)
            && test::waitUntil([this] { return connection->interface()->isServiceRegistered(QString::fromLatin1(DesktopNotifications::kService)).value(); }, 15000);
    }
    void stopDaemon()
    {
        if (m_daemon.state() == QProcess::NotRunning)
            return;
        m_daemon.terminate();
        m_daemon.waitForFinished(5000);
        // The bus drops the name when it sees the daemon's connection close, which can be a moment
        // after the process ends.
        test::waitUntil([this] { return !connection->interface()->isServiceRegistered(QString::fromLatin1(DesktopNotifications::kService)).value(); }, 5000);
    }

    // Calls the mock's control interface, which shares the object path with the notification
    // interface. It blocks for up to five seconds, and a failure comes back as an error message,
    // so a caller that needs the result must check the type.
    [[nodiscard]] QDBusMessage mockCall(const QString& method, const QVariantList& arguments) const
    {
        QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(DesktopNotifications::kService), QString::fromLatin1(DesktopNotifications::kPath),
                                                           QStringLiteral("org.freedesktop.DBus.Mock"), method);
        call.setArguments(arguments);
        return connection->call(call, QDBus::Block, 5000);
    }

    // Every Notify call so far.
    [[nodiscard]] QList<NotifyCall> notifyCalls() const
    {
        QList<NotifyCall> calls;
        const QDBusMessage reply = mockCall(QStringLiteral("GetMethodCalls"), {QStringLiteral("Notify")});
        // A failed call reads as no calls so far, so the polling in calls() just tries again.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return calls;
        // The reply is an array of (time, arguments) structures. QtDBus leaves such a type
        // undecoded, so it is read element by element, in exactly the order it was written.
        const QDBusArgument list = reply.arguments().at(0).value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            quint64 when = 0;
            QVariantList args;
            list.beginStructure();
            list >> when >> args;
            list.endStructure();
            // Notify takes eight arguments. The check comes after endStructure, so skipping an
            // entry leaves the reader at the start of the next one.
            if (args.size() != 8)
                continue;
            NotifyCall c;
            c.appName = args[0].toString();
            c.replaces = args[1].toUInt();
            c.icon = args[2].toString();
            c.summary = args[3].toString();
            c.body = args[4].toString();
            // An array inside a variant may arrive still undecoded as a QDBusArgument or already
            // converted to a Qt type; both forms are handled, here and for the hints.
            c.actions = args[5].canConvert<QDBusArgument>() ? qdbus_cast<QStringList>(args[5].value<QDBusArgument>()) : args[5].toStringList();
            c.hints = args[6].canConvert<QDBusArgument>() ? qdbus_cast<QVariantMap>(args[6].value<QDBusArgument>()) : args[6].toMap();
            c.timeout = args[7].toInt();
            calls << c;
        }
        list.endArray();
        return calls;
    }

    // The user chose `action` of the notice `id`.
    void invoke(uint id, const QString& action) const
    {
        (void)mockCall(QStringLiteral("EmitSignal"), {QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("ActionInvoked"), QStringLiteral("us"),
                                                QVariantList{QVariant::fromValue(QDBusVariant(id)), QVariant::fromValue(QDBusVariant(action))}});
    }

    QString address;
    std::unique_ptr<QDBusConnection> connection;

private:
    QProcess m_bus;
    QProcess m_daemon;
};

class NotificationsTest : public test::AppFixture {
protected:
    void SetUp() override
    {
        // Skipping returns from here before AppFixture::SetUp has run, and TearDown relies on
        // that. The module is looked for where the system's Python, which startDaemon runs, keeps
        // its packages.
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty() || !QFile::exists(QStringLiteral("/usr/lib/python3/dist-packages/dbusmock/__init__.py")))
            GTEST_SKIP() << "dbus-daemon or python3-dbusmock is not installed (scripts/setup.sh installs them)";
        AppFixture::SetUp();
        bus = std::make_unique<MockNotificationBus>();
        ASSERT_TRUE(bus->connection && bus->connection->isConnected()) << "no private session bus";
        settings = std::make_unique<AppSettings>(supportDir() + QStringLiteral("/settings.ini"));
    }
    void TearDown() override
    {
        // Reverse order of building: the notifier was made with desktop, and desktop with the bus
        // connection.
        notifications.reset();
        desktop.reset();
        bus.reset();
        if (!IsSkipped())
            AppFixture::TearDown();
    }

    // The callbacks only write down their names, so a test can see which action ran and in what
    // order. The daemon need not be running yet.
    void makeNotifier()
    {
        desktop = std::make_unique<DesktopNotifications>(*bus->connection, QString::fromLatin1(kEntry));
        NodeNotifications::Actions actions;
        actions.openWindow = [this] { ran << QStringLiteral("open"); };
        actions.signInToX = [this] { ran << QStringLiteral("sign-in-x"); };
        actions.openActivity = [this] { ran << QStringLiteral("activity"); };
        notifications = std::make_unique<NodeNotifications>(*desktop, *settings, std::move(actions), [this](const QString& summary, const QString&) {
            trayMessages << summary;
            return true;
        });
    }
    // Sets just the node's status and the X flag and leaves the rest at its defaults, so two
    // states in a row differ only in what the test is about.
    static HomeState with(NodeStatus node, bool xLapsed = false)
    {
        HomeState state;
        state.node = std::move(node);
        state.xSessionLapsed = xLapsed;
        return state;
    }
    // Waits until the mock has `count` Notify calls, and gives them.
    QList<NotifyCall> calls(qsizetype count)
    {
        // Keeps the last answer even when the wait times out, so the list can be shorter than
        // count, or longer if more calls came in. Callers therefore check the size.
        QList<NotifyCall> seen;
        test::waitUntil(
            [&] {
                seen = bus->notifyCalls();
                return seen.size() >= count;
            },
            5000);
        return seen;
    }

    std::unique_ptr<MockNotificationBus> bus;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<DesktopNotifications> desktop;
    std::unique_ptr<NodeNotifications> notifications;
    // Names of the actions that ran, oldest first.
    QStringList ran;
    // Summaries handed to the tray callback; the bodies are not kept.
    QStringList trayMessages;
};

TEST_F(NotificationsTest, ANoticeCarriesTheDesktopEntryAndItsActionsAndAChosenActionRunsIt)
{
    ASSERT_TRUE(bus->startDaemon());
    makeNotifier();
    EXPECT_TRUE(desktop->available());
    // Gives the notifier a state to compare with; the notice comes from the change in the next
    // call.
    notifications->follow(with(NodeStatus::on()));
    notifications->follow(with(NodeStatus::on(), true)); // X showed its login wall
    const QList<NotifyCall> seen = calls(1);
    ASSERT_EQ(seen.size(), 1);
    const NotifyCall& x = seen.first();
    EXPECT_EQ(x.appName, QStringLiteral("Quenlo Network"));
    EXPECT_EQ(x.replaces, 0u);
    EXPECT_EQ(x.icon, QString::fromLatin1(kEntry));
    EXPECT_EQ(x.summary, QStringLiteral("Your X session has ended"));
    EXPECT_EQ(x.body, QStringLiteral("Your X session on this computer has ended. Sign in to X again to keep earning."));
    // "default" is the key the notification specification reserves for activating the notice
    // itself, here opening the window.
    EXPECT_EQ(x.actions, (QStringList{QStringLiteral("default"), QStringLiteral("Open Quenlo Network"), QStringLiteral("sign-in-x"), QStringLiteral("Sign in to X")}));
    EXPECT_EQ(x.hints.value(QStringLiteral("desktop-entry")).toString(), QString::fromLatin1(kEntry));
    // 1 is normal urgency; 0 is low and 2 critical.
    EXPECT_EQ(x.hints.value(QStringLiteral("urgency")).toInt(), 1);
    EXPECT_EQ(x.timeout, -1);
    EXPECT_TRUE(trayMessages.isEmpty()) << "the tray stays quiet where a notification service runs";

    // The mock numbered it 1: the user presses "Sign in to X" on it, then the notice itself.
    bus->invoke(1, QStringLiteral("sign-in-x"));
    // The signal comes back over the bus, so the callback runs some time after invoke returns.
    ASSERT_TRUE(test::waitUntil([&] { return ran.size() == 1; }, 5000));
    EXPECT_EQ(ran.first(), QStringLiteral("sign-in-x"));
    bus->invoke(1, QStringLiteral("default"));
    ASSERT_TRUE(test::waitUntil([&] { return ran.size() == 2; }, 5000));
    EXPECT_EQ(ran.last(), QStringLiteral("open"));
    // An action of a notice that is not the node's does nothing.
    bus->invoke(77, QStringLiteral("sign-in-x"));
    // The condition never holds, so this waits out its limit and gives a wrongly accepted action
    // time to show up. The same idiom below guards the checks that nothing more was sent.
    test::waitUntil([] { return false; }, 300);
    EXPECT_EQ(ran.size(), 2);

    // The next lapse replaces the notice of its kind instead of stacking another.
    notifications->follow(with(NodeStatus::on(), false));
    // The flag has to fall and rise again to count as a new lapse.
    notifications->follow(with(NodeStatus::on(), true));
    const QList<NotifyCall> again = calls(2);
    ASSERT_EQ(again.size(), 2);
    // 1 is the id the mock gave to the first notice.
    EXPECT_EQ(again[1].replaces, 1u);
}

TEST_F(NotificationsTest, OneNoticePerChangeAndAChannelThatComesAndGoesGivesAtMostTwo)
{
    ASSERT_TRUE(bus->startDaemon());
    makeNotifier();
    const NodeStatus lost = NodeStatus::retrying(QStringLiteral("the job channel was lost"));
    notifications->follow(with(NodeStatus::connecting()));
    notifications->follow(with(NodeStatus::on()));
    // A channel that flaps: down for minutes at a time, never ten in a row.
    for (int i = 0; i < 6; ++i) {
        // Six rounds add up to 24 minutes offline, but each return to on ends the stretch, and the
        // longest one is 4 minutes.
        notifications->follow(with(lost));
        clock->advance(4min);
        notifications->follow(with(NodeStatus::on()));
        clock->advance(1min);
    }
    test::waitUntil([] { return false; }, 300);
    EXPECT_TRUE(bus->notifyCalls().isEmpty()) << "no notice for a channel that came back within ten minutes";

    // Down for good: one notice after ten minutes (not one per retry), one when it is back.
    notifications->follow(with(lost));
    clock->advance(9min);
    // Moving between retrying and offline does not restart the count: 9 + 2 minutes pass the limit
    // while the node is offline, which is why the body checked below names the proxy.
    notifications->follow(with(NodeStatus::offline(QStringLiteral("proxy unreachable"))));
    clock->advance(2min);
    notifications->follow(with(NodeStatus::retrying(QStringLiteral("the job channel could not be opened"))));
    // Another half hour down must not bring a second notice.
    clock->advance(30min);
    notifications->follow(with(NodeStatus::offline(QStringLiteral("proxy unreachable"))));
    notifications->follow(with(NodeStatus::on()));
    // A short loss right after the recovery, over before any time passes, adds neither a down nor
    // a back notice.
    notifications->follow(with(lost));
    notifications->follow(with(NodeStatus::on()));
    const QList<NotifyCall> seen = calls(2);
    test::waitUntil([] { return false; }, 300);
    // Asks the mock again, because calls(2) returns as soon as two are there and would miss a
    // third that came late.
    ASSERT_EQ(bus->notifyCalls().size(), 2);
    EXPECT_EQ(seen[0].summary, QStringLiteral("The node has been offline for 10 minutes"));
    EXPECT_EQ(seen[0].body, QStringLiteral("Offline: proxy unreachable. The node tries again on its own."));
    EXPECT_EQ(seen[1].summary, QStringLiteral("The node is back online"));
    EXPECT_EQ(seen[1].replaces, 1u) << "back replaces down";
    // mid(2) skips the first key and label pair, the default action.
    EXPECT_EQ(seen[1].actions.mid(2), (QStringList{QStringLiteral("open-activity"), QStringLiteral("Open activity")}));

    // Switched off while down: nothing follows.
    notifications->follow(with(lost));
    // Switching off ends the outage, so neither the next 20 minutes nor the return to on gives a
    // notice; the third call is the pause.
    notifications->follow(with(NodeStatus::off()));
    clock->advance(20min);
    // A limit pauses the node and lets it go: a notice each.
    notifications->follow(with(NodeStatus::on()));
    notifications->follow(with(NodeStatus::paused(QStringLiteral("on battery power"))));
    // The same pause reported twice is no change.
    notifications->follow(with(NodeStatus::paused(QStringLiteral("on battery power"))));
    notifications->follow(with(NodeStatus::on()));
    const QList<NotifyCall> limits = calls(4);
    // The two channel notices from above, then one for the pause and one for the resume.
    ASSERT_EQ(limits.size(), 4);
    EXPECT_EQ(limits[2].summary, QStringLiteral("The node paused"));
    EXPECT_EQ(limits[2].body, QStringLiteral("Paused on battery power. New jobs are declined until that changes."));
    EXPECT_EQ(limits[3].summary, QStringLiteral("The node resumed"));
    // Signed out by the backend: once, however many calls were refused.
    notifications->signedOut();
    notifications->signedOut();
    const QList<NotifyCall> all = calls(5);
    test::waitUntil([] { return false; }, 300);
    ASSERT_EQ(bus->notifyCalls().size(), 5);
    EXPECT_EQ(all[4].summary, QStringLiteral("You were signed out"));
}

TEST_F(NotificationsTest, EachKindHasItsSwitch)
{
    ASSERT_TRUE(bus->startDaemon());
    settings->setNotifies(AppSettings::Notice::limits, false);
    settings->setNotifies(AppSettings::Notice::xSession, false);
    makeNotifier();
    notifications->follow(with(NodeStatus::on()));
    // Pauses the node and ends the X session in one step, so both kinds that are switched off
    // would have something to say. The next state adds the resume, which belongs to the limits
    // kind too.
    notifications->follow(with(NodeStatus::paused(QStringLiteral("on battery power")), true));
    notifications->follow(with(NodeStatus::on(), true));
    notifications->signedOut();
    const QList<NotifyCall> seen = calls(1);
    test::waitUntil([] { return false; }, 300);
    ASSERT_EQ(bus->notifyCalls().size(), 1);
    EXPECT_EQ(seen.first().summary, QStringLiteral("You were signed out"));
    // An earlier version told to show no desktop notifications: every kind starts off.
    QSettings raw(supportDir() + QStringLiteral("/old.ini"), QSettings::IniFormat);
    raw.setValue(QStringLiteral("notifications/desktop"), false);
    // Writes the value to the file before AppSettings opens the same path.
    raw.sync();
    const AppSettings old(supportDir() + QStringLiteral("/old.ini"));
    EXPECT_FALSE(old.notifies(AppSettings::Notice::channel));
    // The counterpart: without the old key a kind starts on, so the false above comes from the
    // key.
    EXPECT_TRUE(AppSettings(supportDir() + QStringLiteral("/new.ini")).notifies(AppSettings::Notice::channel));
}

TEST_F(NotificationsTest, WithoutANotificationServiceTheTraysMessageServes)
{
    makeNotifier(); // no daemon on the bus
    EXPECT_FALSE(desktop->available());
    notifications->follow(with(NodeStatus::on()));
    notifications->follow(with(NodeStatus::on(), true));
    // The lapse is the only change, so the tray gets one message.
    EXPECT_EQ(trayMessages, QStringList{QStringLiteral("Your X session has ended")});
    // Once a service runs, the desktop gets the notices and the tray none.
    ASSERT_TRUE(bus->startDaemon());
    // The X flag stays set, so only the pause is new and exactly one call reaches the mock. The
    // same notifier turns to the service without being rebuilt.
    notifications->follow(with(NodeStatus::paused(QStringLiteral("on battery power")), true));
    EXPECT_EQ(calls(1).size(), 1);
    EXPECT_EQ(trayMessages.size(), 1);
}

} // namespace
} // namespace qn
