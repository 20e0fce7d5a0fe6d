/*
 * Runs real tinyproxy and microsocks processes for the proxy tests and builds the closed-off
 * network namespace a node is started in. A RealProxy is made first and started later: start()
 * returns once the port takes connections, and from then on the process's output gathers in a log
 * the tests search. A NodeNamespace is held open by a sleeping process, joined to the suite by a
 * veth pair and watched by packet counters; create() must succeed before enter() or counts() is of
 * use. Both clean up in their destructors, and the outside tools they need run through
 * runCommand().
 */
#include "real_proxies.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QThread>

#include <gtest/gtest.h>

#include <unistd.h>

namespace qn::test {

// Returns the program's exit code, or -1 when it could not start, ran out of time or crashed.
// `output` receives standard output and errors together, but only when the program finished; on a
// failed start or a timeout it keeps its old content.
int runCommand(const QString& program, const QStringList& arguments, QByteArray* output, int timeoutMs)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return -1;
    if (!process.waitForFinished(timeoutMs)) {
        // A killed process still has to be waited for, as QProcess must not be destroyed while its
        // program runs.
        process.kill();
        process.waitForFinished(2000);
        return -1;
    }
    if (output)
        *output = process.readAll();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

namespace {

// Waits until something takes connections on `address:port`.
bool listening(const QString& address, quint16 port)
{
    QElapsedTimer timer;
    timer.start();
    // Up to 10 s in all, with at most 500 ms for one try.
    while (timer.elapsed() < 10000) {
        QTcpSocket probe;
        // The probe must reach the address itself and not be sent through an application-wide
        // proxy.
        probe.setProxy(QNetworkProxy::NoProxy);
        probe.connectToHost(address, port);
        if (probe.waitForConnected(500)) {
            probe.abort();
            return true;
        }
        // A refused connection fails at once, so without the pause the loop would spin until the
        // proxy is up.
        QThread::msleep(50);
    }
    return false;
}

} // namespace

// Starts nothing, so an object that is never started can still supply settings() for a proxy that
// is down.
RealProxy::RealProxy(Kind kind, QString address, quint16 port)
    : m_kind(kind)
    , m_address(std::move(address))
    , m_port(port)
{
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // Runs while events are processed or a wait on the process is under way. log() and stop() read
    // the rest themselves, and since readAll() empties the buffer, nothing is added twice.
    QObject::connect(&m_process, &QProcess::readyRead, &m_process, [this] { m_log += m_process.readAll(); });
}

RealProxy::~RealProxy() { stop(); }

bool RealProxy::available()
{
    // The system directories are named because a user's PATH often lacks /usr/sbin. Both programs
    // are required, since the tests go through both protocols.
    return !QStandardPaths::findExecutable(QStringLiteral("tinyproxy"), {QStringLiteral("/usr/bin"), QStringLiteral("/usr/sbin")}).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("microsocks"), {QStringLiteral("/usr/bin"), QStringLiteral("/usr/sbin")}).isEmpty();
}

bool RealProxy::start()
{
    if (m_kind == Kind::socks5) {
        m_process.start(QStringLiteral("microsocks"), {QStringLiteral("-i"), m_address, QStringLiteral("-p"), QString::number(m_port), QStringLiteral("-u"),
                                                       QString::fromLatin1(kUser), QStringLiteral("-P"), QString::fromLatin1(kPassword)});
    } else {
        QFile config(m_dir.filePath(QStringLiteral("tinyproxy.conf")));
        if (!config.open(QIODevice::WriteOnly)) {
            ADD_FAILURE() << "cannot write the proxy's configuration";
            return false;
        }
        QByteArray text = "Port " + QByteArray::number(m_port) + "\nListen " + m_address.toLatin1()
                          + "\nTimeout 60\nLogLevel Connect\nMaxClients 50\nDisableViaHeader Yes\nUser nobody\nGroup nogroup\nBasicAuth "
                          + QByteArray(kUser) + ' ' + QByteArray(kPassword) + '\n';
        // Without a ConnectPort line tinyproxy opens tunnels to any port; with this one it
        // refuses, say, 15432, but still forwards plain requests to any port.
        if (m_kind == Kind::httpNoTunnel)
            text += "ConnectPort 443\n";
        config.write(text);
        config.close();
        // tinyproxy is configured to run as nobody, while QTemporaryDir lets only the owner in;
        // the others' rights open the directory to it.
        QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther | QFileDevice::ExeOther);
        // -d keeps tinyproxy in the foreground, so it stays this object's child: its log arrives
        // through the pipe and stop() can end it.
        m_process.start(QStringLiteral("tinyproxy"), {QStringLiteral("-d"), QStringLiteral("-c"), config.fileName()});
    }
    // A started process need not be listening yet, so the port is tried as well. Callers may
    // connect as soon as this returns true.
    if (!m_process.waitForStarted(10000) || !listening(m_address, m_port)) {
        ADD_FAILURE() << "the proxy did not start: " << log().toStdString();
        return false;
    }
    return true;
}

void RealProxy::stop()
{
    // Makes a second call harmless, as when the destructor follows an explicit stop, and covers an
    // object that was never started.
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
    // Picks up the last lines, so log() is complete after the process has ended.
    m_log += m_process.readAll();
}

ProxySettings RealProxy::settings(const QString& password) const
{
    ProxySettings s;
    // Both HTTP kinds give the same mode: a client cannot tell from its settings that a proxy
    // refuses tunnels.
    s.mode = m_kind == Kind::socks5 ? ProxyMode::socks5 : ProxyMode::http;
    s.host = m_address;
    s.port = m_port;
    s.user = QString::fromLatin1(kUser);
    s.password = password;
    return s;
}

QByteArray RealProxy::log()
{
    if (m_process.state() != QProcess::NotRunning) {
        // Gives lines the proxy has only just written up to 50 ms to arrive. The result is
        // everything since the start, not just what is new.
        m_process.waitForReadyRead(50);
        m_log += m_process.readAll();
    }
    return m_log;
}

NodeNamespace::NodeNamespace() = default;

NodeNamespace::~NodeNamespace()
{
    // The holder is what keeps the namespace alive. The link is deleted as well, and removing one
    // end of a veth pair removes the other; if it is already gone, the command's failure is
    // ignored.
    if (m_holder.state() != QProcess::NotRunning) {
        m_holder.kill();
        m_holder.waitForFinished(5000);
    }
    runCommand(QStringLiteral("ip"), {QStringLiteral("link"), QStringLiteral("del"), QStringLiteral("q45o")});
}

// The order matters: holder, proof that its namespace exists, packet rules on disk, veth pair, and
// the inside configuration last. A failure is reported at its step and ends the work there.
bool NodeNamespace::create(quint16 proxyPort)
{
    runCommand(QStringLiteral("ip"), {QStringLiteral("link"), QStringLiteral("del"), QStringLiteral("q45o")}); // one a crashed run left
    // unshare becomes the sleep command under the same process id, so that id leads to the
    // namespace for as long as the holder lives, an hour at most.
    m_holder.start(QStringLiteral("unshare"), {QStringLiteral("--net"), QStringLiteral("sleep"), QStringLiteral("3600")});
    if (!m_holder.waitForStarted(10000)) {
        ADD_FAILURE() << "cannot start unshare";
        return false;
    }
    m_netns = QStringLiteral("/proc/%1/ns/net").arg(m_holder.processId());
    // The namespace a process is in, as its link names it ("net:[4026531840]").
    const auto namespaceOf = [](const QString& link) {
        char name[64] = {};
        // readlink() adds no terminating zero, so the name is built from the returned length; on
        // failure that is -1 and the result is empty.
        const ssize_t length = ::readlink(link.toLocal8Bit().constData(), name, sizeof(name) - 1);
        return length > 0 ? QByteArray(name, static_cast<qsizetype>(length)) : QByteArray();
    };
    const QByteArray own = namespaceOf(QStringLiteral("/proc/self/ns/net"));
    QElapsedTimer timer;
    timer.start();
    // Until unshare has made the namespace (the link names it then, and no longer ours).
    const auto made = [&] {
        const QByteArray target = namespaceOf(m_netns);
        return !target.isEmpty() && target != own;
    };
    // waitForStarted() can return before unshare has switched namespaces, when the path still
    // leads to the suite's own. Going on then would put the addresses and the packet rules into
    // the wrong one.
    while (!made() && timer.elapsed() < 10000)
        QThread::msleep(10);
    if (!made()) {
        ADD_FAILURE() << "unshare made no namespace";
        return false;
    }
    QByteArray out;
    const auto step = [&out](const QString& program, const QStringList& arguments) {
        if (runCommand(program, arguments, &out) == 0)
            return true;
        ADD_FAILURE() << program.toStdString() << ' ' << arguments.join(QLatin1Char(' ')).toStdString() << ": " << out.toStdString();
        return false;
    };
    const QString pid = QString::number(m_holder.processId());
    const QString rules = QStringLiteral(
                              "table inet quenlo45 {\n"
                              "  counter to_proxy { }\n  counter to_services { }\n  counter elsewhere { }\n"
                              "  chain out {\n"
                              "    type filter hook output priority 0; policy accept;\n"
                              "    oifname \"lo\" tcp dport { 18080-18084, 15432 } counter name \"to_services\"\n"
                              "    oifname \"lo\" accept\n"
                              "    ip daddr %1 tcp dport %2 counter name \"to_proxy\" accept\n"
                              "    counter name \"elsewhere\"\n"
                              "  }\n"
                              "}\n")
                              .arg(QString::fromLatin1(kOutside))
                              .arg(proxyPort);
    // Must outlive the last step below, in which nft reads the file from inside the namespace.
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("rules.nft")));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(rules.toUtf8());
    file.close();
    // IPv6 goes off before the links come up, or the kernel's own neighbour and router messages
    // would count as elsewhere. The /30 network has two usable addresses, one for each end. The
    // default route matters for the counting: without it a stray connection would fail for want of
    // a route before reaching the output hook, and no counter would show it.
    const QString inside = QStringLiteral("sysctl -qw net.ipv6.conf.all.disable_ipv6=1 && sysctl -qw net.ipv6.conf.default.disable_ipv6=1"
                                          " && ip link set lo up && ip addr add %1/30 dev q45a && ip link set q45a up && ip route add default via %2"
                                          " && nft -f '%3'")
                               .arg(QString::fromLatin1(kInside), QString::fromLatin1(kOutside), file.fileName());
    // The chain stops at the first step that fails. The inner end is created directly in the
    // holder's namespace, and it has to exist before the last step gives it an address.
    return step(QStringLiteral("ip"), {QStringLiteral("link"), QStringLiteral("add"), QStringLiteral("q45o"), QStringLiteral("type"), QStringLiteral("veth"),
                                       QStringLiteral("peer"), QStringLiteral("name"), QStringLiteral("q45a"), QStringLiteral("netns"), pid})
        && step(QStringLiteral("ip"), {QStringLiteral("addr"), QStringLiteral("add"), QString::fromLatin1(kOutside) + QStringLiteral("/30"), QStringLiteral("dev"), QStringLiteral("q45o")})
        && step(QStringLiteral("ip"), {QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("q45o"), QStringLiteral("up")})
        && step(QStringLiteral("nsenter"), enter() + QStringList{QStringLiteral("sh"), QStringLiteral("-c"), inside});
}

// The "--" ends nsenter's own options, so those of the command added after it, such as "-c" or
// "-j", reach that command.
QStringList NodeNamespace::enter() const { return {QStringLiteral("--net=") + m_netns, QStringLiteral("--")}; }

// Counts packets, not connections, so tests compare with zero rather than with exact numbers.
NodeNamespace::Counts NodeNamespace::counts() const
{
    QByteArray out;
    Counts counts;
    if (runCommand(QStringLiteral("nsenter"), enter() + QStringList{QStringLiteral("nft"), QStringLiteral("-j"), QStringLiteral("list"), QStringLiteral("counters")}, &out) != 0) {
        ADD_FAILURE() << "nft: " << out.toStdString();
        return counts;
    }
    // nft's list also holds entries that are no counters, such as its version information; they
    // give an empty name and match nothing.
    for (const QJsonValue& item : QJsonDocument::fromJson(out).object().value(QStringLiteral("nftables")).toArray()) {
        const QJsonObject counter = item.toObject().value(QStringLiteral("counter")).toObject();
        const QString name = counter.value(QStringLiteral("name")).toString();
        // A counter without a packet number becomes -1, which fails a check for zero as well as
        // one for more than zero.
        const qint64 packets = counter.value(QStringLiteral("packets")).toInteger(-1);
        if (name == QLatin1String("to_proxy"))
            counts.toProxy = packets;
        else if (name == QLatin1String("to_services"))
            counts.toServices = packets;
        else if (name == QLatin1String("elsewhere"))
            counts.elsewhere = packets;
    }
    return counts;
}

} // namespace qn::test
