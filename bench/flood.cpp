// A backend that floods the headless node: it stands in for the job channel itself (a small
// WebSocket server of its own on the local profile's channel port, localnet serving the rest), and
// after the registration sends 100,000 job frames, then 1,000 frames whose job ids it sent before,
// then one frame that says it is 1 GiB long (its bytes streamed as long as the node reads them).
// Throughout, it pings the node every second and samples the node's anonymous memory (a node that
// passes --memory-guard-mib, 6 GiB unless told, is ended: the machine is shared). Prints, for
// each phase: the node's anonymous memory (peak and at the end), the longest ping round trip and
// pings unanswered, results received, whether the node stayed on the channel (or came back and
// registered again), and what the node recorded of the jobs (its activity database, by outcome).
//
//   bench_flood [--jobs 100000] [--duplicates 1000] [--big-mib 1024] [--settle 60] [--memory-guard-mib 6144]
//
// The ports are the local profile's (fixed): run it in a network namespace of its own, e.g.
//   unshare -n bash -c 'ip link set lo up && build/debug/bin/bench_flood'
// (as root, QTWEBENGINE_DISABLE_SANDBOX=1 is set for the node).

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>

#include <nlohmann/json.hpp>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>

#include <unistd.h>

namespace {

using Json = nlohmann::ordered_json;

constexpr quint16 kChannelPort = 18081; // the local profile's job channel

// Runs the event loop for `ms`, or until `done` holds (looked at every 50 ms at the latest).
void pump(int ms, const std::function<bool()>& done = {})
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms && !(done && done())) {
        QEventLoop loop;
        QTimer::singleShot(std::min<qint64>(50, ms - t.elapsed()), &loop, &QEventLoop::quit);
        loop.exec();
    }
}

// The node's anonymous memory (RssAnon), in KiB; 0 once it has gone.
qint64 anonKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("RssAnon:"))
            return line.mid(8).trimmed().split(' ').first().toLongLong();
    return 0;
}

// One WebSocket connection of the node, seen from the server's side (frames from the node are masked).
class Peer : public QObject {
public:
    explicit Peer(QTcpSocket* socket)
        : m_socket(socket)
    {
        connect(socket, &QTcpSocket::readyRead, this, [this] { read(); });
    }
    QTcpSocket* socket() const { return m_socket; }
    bool open() const { return m_upgraded && m_socket->state() == QAbstractSocket::ConnectedState; }

    void sendText(const QByteArray& text) { sendFrame(0x1, text); }
    void ping(quint32 n)
    {
        QByteArray payload(4, '\0');
        qToBigEndian(n, payload.data());
        m_pings[n].start();
        sendFrame(0x9, payload);
    }
    // A frame header that announces `length` bytes of text; the bytes follow with streamBody.
    void startBigFrame(quint64 length)
    {
        QByteArray head(10, '\0');
        head[0] = static_cast<char>(0x81);
        head[1] = 127;
        qToBigEndian(length, head.data() + 2);
        m_socket->write(head);
    }

    std::function<void(const Json&)> onText;
    qint64 longestPingMs = 0;
    int pongs = 0;
    int pingsSent() const { return static_cast<int>(m_pings.size()); }

private:
    void sendFrame(int opcode, const QByteArray& payload)
    {
        QByteArray head;
        head.append(static_cast<char>(0x80 | opcode));
        if (payload.size() < 126) {
            head.append(static_cast<char>(payload.size()));
        } else if (payload.size() < 65536) {
            head.append(static_cast<char>(126));
            QByteArray len(2, '\0');
            qToBigEndian(static_cast<quint16>(payload.size()), len.data());
            head.append(len);
        } else {
            head.append(static_cast<char>(127));
            QByteArray len(8, '\0');
            qToBigEndian(static_cast<quint64>(payload.size()), len.data());
            head.append(len);
        }
        m_socket->write(head + payload);
    }
    void read()
    {
        m_buffer += m_socket->readAll();
        if (!m_upgraded) {
            const qsizetype end = m_buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray head = m_buffer.left(end);
            m_buffer.remove(0, end + 4);
            const auto key = QRegularExpression(QStringLiteral("Sec-WebSocket-Key: *([^\\r]+)"), QRegularExpression::CaseInsensitiveOption)
                                 .match(QString::fromLatin1(head));
            const QByteArray accept =
                QCryptographicHash::hash(key.captured(1).toLatin1() + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1).toBase64();
            m_socket->write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: " + accept
                            + "\r\n\r\n");
            m_upgraded = true;
        }
        while (m_buffer.size() >= 2) {
            const int opcode = m_buffer[0] & 0x0f;
            quint64 length = static_cast<quint8>(m_buffer[1]) & 0x7f;
            qsizetype at = 2;
            if (length == 126) {
                if (m_buffer.size() < 4)
                    return;
                length = qFromBigEndian<quint16>(m_buffer.constData() + 2);
                at = 4;
            } else if (length == 127) {
                if (m_buffer.size() < 10)
                    return;
                length = qFromBigEndian<quint64>(m_buffer.constData() + 2);
                at = 10;
            }
            const bool masked = (m_buffer[1] & 0x80) != 0;
            const qsizetype total = at + (masked ? 4 : 0) + static_cast<qsizetype>(length);
            if (m_buffer.size() < total)
                return;
            QByteArray payload = m_buffer.mid(at + (masked ? 4 : 0), static_cast<qsizetype>(length));
            if (masked)
                for (qsizetype i = 0; i < payload.size(); ++i)
                    payload[i] = static_cast<char>(payload[i] ^ m_buffer[at + (i % 4)]);
            m_buffer.remove(0, total);
            if (opcode == 0x1 && onText) {
                onText(Json::parse(payload.toStdString(), nullptr, false));
            } else if (opcode == 0x9) {
                sendFrame(0xA, payload);
            } else if (opcode == 0xA && payload.size() == 4) {
                const quint32 n = qFromBigEndian<quint32>(payload.constData());
                if (m_pings.count(n)) {
                    longestPingMs = std::max(longestPingMs, m_pings[n].elapsed());
                    ++pongs;
                }
            } else if (opcode == 0x8) {
                m_socket->disconnectFromHost();
            }
        }
    }

    QTcpSocket* m_socket;
    QByteArray m_buffer;
    bool m_upgraded = false;
    std::map<quint32, QElapsedTimer> m_pings;
};

QString option(const QStringList& args, const QString& name, const QString& fallback)
{
    const qsizetype i = args.indexOf(name);
    return i > 0 && i + 1 < args.size() ? args[i + 1] : fallback;
}

// The node's activity records by outcome (the database as the node last wrote it).
std::map<std::string, int> outcomes(const QString& dataHome)
{
    std::map<std::string, int> counts;
    const QString path = dataHome + QStringLiteral("/quenlonetwork/QuenloNetwork/activity.sqlite");
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* rows = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT outcome, count(*) FROM activity GROUP BY outcome", -1, &rows, nullptr) == SQLITE_OK)
            while (sqlite3_step(rows) == SQLITE_ROW)
                counts[reinterpret_cast<const char*>(sqlite3_column_text(rows, 0))] = sqlite3_column_int(rows, 1);
        sqlite3_finalize(rows);
    }
    sqlite3_close(db);
    return counts;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const int jobs = option(args, QStringLiteral("--jobs"), QStringLiteral("100000")).toInt();
    const int duplicates = option(args, QStringLiteral("--duplicates"), QStringLiteral("1000")).toInt();
    const quint64 bigBytes = option(args, QStringLiteral("--big-mib"), QStringLiteral("1024")).toULongLong() * 1024 * 1024;
    const int settleSeconds = option(args, QStringLiteral("--settle"), QStringLiteral("60")).toInt();
    // The machine is shared: a node whose anonymous memory passes this is ended (and said so).
    const qint64 guardKiB = option(args, QStringLiteral("--memory-guard-mib"), QStringLiteral("6144")).toLongLong() * 1024;
    const QString bin = QCoreApplication::applicationDirPath();

    QTemporaryDir home;
    QProcess localnet;
    localnet.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    localnet.start(bin + QStringLiteral("/localnet"), {QStringLiteral("--ws-port"), QStringLiteral("0"), QStringLiteral("--auto-register"),
                                                       QStringLiteral("--exit-with-parent")});
    if (!localnet.waitForReadyRead(15000)) {
        std::fputs("bench_flood: localnet did not start (run it in a network namespace of its own)\n", stderr);
        return 1;
    }
    QTcpServer channel;
    if (!channel.listen(QHostAddress::LocalHost, kChannelPort)) {
        std::fprintf(stderr, "bench_flood: cannot listen on 127.0.0.1:%d: %s\n", kChannelPort, qPrintable(channel.errorString()));
        return 1;
    }
    {
        QFile passphrase(home.filePath(QStringLiteral("passphrase")));
        passphrase.open(QIODevice::WriteOnly);
        passphrase.write("flood passphrase\n");
    }
    QProcess make;
    make.start(bin + QStringLiteral("/make_session"), {home.filePath(QStringLiteral("node.session")), home.filePath(QStringLiteral("passphrase"))});
    if (!make.waitForFinished(30000) || make.exitCode() != 0) {
        std::fputs("bench_flood: make_session failed\n", stderr);
        return 1;
    }

    QProcess node;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
    env.insert(QStringLiteral("QUENLO_SESSION_PASSPHRASE"), QStringLiteral("flood passphrase"));
    env.remove(QStringLiteral("DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (::geteuid() == 0)
        env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    QDir().mkpath(home.filePath(QStringLiteral("run")));
    node.setProcessEnvironment(env);
    QByteArray out;
    int declinedLines = 0;
    QObject::connect(&node, &QProcess::readyReadStandardOutput, &node, [&] {
        const QByteArray chunk = node.readAllStandardOutput();
        declinedLines += static_cast<int>(chunk.count("declined"));
        out += chunk;
        if (out.size() > 1 << 20)
            out = out.right(1 << 16);
    });
    node.setProcessChannelMode(QProcess::SeparateChannels);
    node.setStandardErrorFile(home.filePath(QStringLiteral("node.stderr")));
    node.start(bin + QStringLiteral("/quenlonetwork"), {QStringLiteral("--headless"), QStringLiteral("--session-file"), home.filePath(QStringLiteral("node.session"))});
    if (!node.waitForStarted(10000)) {
        std::fputs("bench_flood: the node did not start\n", stderr);
        return 1;
    }
    const qint64 pid = node.processId();
    bool guardTripped = false;
    // The node's memory now, the node ended when it passes the guard.
    const auto nodeKiB = [&] {
        const qint64 kib = anonKiB(pid);
        if (kib > guardKiB && !guardTripped) {
            guardTripped = true;
            std::printf("the node's anonymous memory passed %.0f MiB (%.0f MiB): the bench ends it\n", guardKiB / 1024.0, kib / 1024.0);
            std::fflush(stdout);
            node.kill();
        }
        return kib;
    };

    // The node's connections: the latest one is the node's channel.
    Peer* peer = nullptr;
    int connections = 0;
    int registrations = 0;
    int results = 0;
    QObject::connect(&channel, &QTcpServer::newConnection, &channel, [&] {
        while (QTcpSocket* socket = channel.nextPendingConnection()) {
            ++connections;
            peer = new Peer(socket);
            peer->setParent(socket);
            peer->onText = [&](const Json& message) {
                if (!message.is_object())
                    return;
                if (message.contains("principal_id") && !message.contains("text")) {
                    ++registrations;
                    peer->sendText(R"({"success":true,"message":"Registration successful","clientId":"flood-client"})");
                } else if (message.value("text", "") == "TWITTER_SCRAPE_RESULT") {
                    ++results;
                }
            };
        }
    });
    pump(120000, [&] { return registrations >= 1; });
    if (registrations < 1) {
        std::fprintf(stderr, "bench_flood: the node did not register within 2 minutes\n%s\n", out.constData());
        return 1;
    }
    pump(3000);
    const qint64 startKiB = anonKiB(pid);
    std::printf("bench_flood: %d job frames, %d duplicates, a frame of %llu MiB; node pid %lld, anonymous memory at the start %.1f MiB\n", jobs, duplicates,
                static_cast<unsigned long long>(bigBytes >> 20), static_cast<long long>(pid), startKiB / 1024.0);
    std::fflush(stdout);

    quint32 pingNumber = 0;
    struct Phase {
        qint64 peakKiB = 0;
        qint64 endKiB = 0;
        qint64 longestPingMs = 0;
        int pingsUnanswered = 0;
    };
    // Pings every second and samples the memory every 200 ms for `seconds` (or until `done`).
    const auto watch = [&](int seconds, const std::function<bool()>& done = {}) {
        Phase phase;
        Peer* watched = peer;
        const int pongsBefore = watched ? watched->pongs : 0;
        const int pingsBefore = watched ? watched->pingsSent() : 0;
        QElapsedTimer t;
        t.start();
        qint64 nextPing = 0;
        while (t.elapsed() < seconds * 1000LL && !(done && done())) {
            if (t.elapsed() >= nextPing && peer && peer->open()) {
                if (peer != watched)
                    watched = peer; // a new channel: its pings are counted from here
                peer->ping(++pingNumber);
                nextPing += 1000;
            }
            phase.peakKiB = std::max(phase.peakKiB, nodeKiB());
            pump(200);
        }
        phase.endKiB = anonKiB(pid);
        if (watched) {
            phase.longestPingMs = watched->longestPingMs;
            phase.pingsUnanswered = (watched->pingsSent() - pingsBefore) - (watched->pongs - pongsBefore);
        }
        return phase;
    };
    const auto report = [&](const char* name, const Phase& p, qint64 ms) {
        std::printf("%-11s %7.1f s  anon peak %8.1f MiB, end %8.1f MiB  longest ping %6lld ms, unanswered %3d  results %6d  connections %d, "
                    "registrations %d  node %s\n",
                    name, ms / 1000.0, p.peakKiB / 1024.0, p.endKiB / 1024.0, static_cast<long long>(p.longestPingMs), p.pingsUnanswered, results,
                    connections, registrations, node.state() == QProcess::Running ? "running" : "ENDED");
        std::fflush(stdout);
    };

    // 1. The flood of jobs, as fast as the socket takes them.
    QElapsedTimer phaseTime;
    phaseTime.start();
    const auto job = [](int i) {
        Json message = {{"function", "TWITTER_SCRAPE"}, {"type", "HTML"}, {"url", "http://127.0.0.1:18083/plain"}, {"job_id", "flood-" + std::to_string(i)}};
        return QByteArray::fromStdString(message.dump());
    };
    for (int i = 0; i < jobs && peer && peer->open(); ++i) {
        peer->sendText(job(i));
        if (i % 1000 == 999)
            QCoreApplication::processEvents();
    }
    const Phase flood = watch(settleSeconds);
    report("jobs", flood, phaseTime.elapsed());

    // 2. Ids it has seen.
    phaseTime.restart();
    for (int i = 0; i < duplicates && peer && peer->open(); ++i)
        peer->sendText(job(i));
    const Phase seen = watch(std::max(10, settleSeconds / 2));
    report("duplicates", seen, phaseTime.elapsed());

    // 3. A frame of a gibibyte, streamed while the node reads it.
    phaseTime.restart();
    quint64 sent = 0;
    Phase big;
    if (peer && peer->open()) {
        Peer* target = peer;
        QTcpSocket* socket = target->socket();
        target->startBigFrame(bigBytes);
        const QByteArray chunk(1024 * 1024, 'a');
        QElapsedTimer t;
        t.start();
        while (sent < bigBytes && socket->state() == QAbstractSocket::ConnectedState && t.elapsed() < 300000) {
            if (socket->bytesToWrite() < 4 * chunk.size()) {
                const qint64 n = static_cast<qint64>(std::min<quint64>(chunk.size(), bigBytes - sent));
                socket->write(chunk.constData(), n);
                sent += static_cast<quint64>(n);
            }
            big.peakKiB = std::max(big.peakKiB, nodeKiB());
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        std::printf("big frame: %.1f MiB of %.1f MiB taken before the node %s\n", sent / 1048576.0, bigBytes / 1048576.0,
                    socket->state() == QAbstractSocket::ConnectedState ? "had it all (still connected)" : "closed the connection");
    }
    const Phase afterBig = watch(settleSeconds);
    big.peakKiB = std::max(big.peakKiB, afterBig.peakKiB);
    big.endKiB = afterBig.endKiB;
    big.longestPingMs = afterBig.longestPingMs;
    big.pingsUnanswered = afterBig.pingsUnanswered;
    report("big frame", big, phaseTime.elapsed());

    const bool on = peer && peer->open() && node.state() == QProcess::Running;
    std::printf("the node %s on the channel at the end; stdout lines with \"declined\": %d\n", on ? "is" : "is NOT", declinedLines);
    std::printf("activity records by outcome:");
    for (const auto& [outcome, count] : outcomes(home.filePath(QStringLiteral("data"))))
        std::printf(" %s %d,", outcome.c_str(), count);
    std::printf("\n");
    std::fflush(stdout);
    QElapsedTimer stopping;
    stopping.start();
    node.terminate();
    if (!node.waitForFinished(30000)) {
        node.kill();
        node.waitForFinished(10000);
        std::printf("node exit: it did not end within 30 s of SIGTERM and was killed\n");
    } else {
        std::printf("node exit: %s, code %d, %.1f s after SIGTERM\n", node.exitStatus() == QProcess::NormalExit ? "normal" : "crash", node.exitCode(),
                    stopping.elapsed() / 1000.0);
    }
    return 0;
}
