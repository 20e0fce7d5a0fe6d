/*
 * Carries a one-line request and a one-line JSON answer over a local socket, for both the asking
 * side and the answering side. The asker blocks until it has a line or its time is up; the server
 * runs on socket signals, drops peers of other users where the platform can tell, and closes a
 * connection after one answer. Both sides rely on the newline as the only end mark, so neither a
 * request nor an answer may contain one. Parsing and answering are separate from the sockets.
 */
#include "core/supervision/status_socket.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>

#include <sys/socket.h>
#include <unistd.h>

namespace qn {

namespace {

// How long a peer may take to send its request line.
constexpr int kStatusRequestTimeoutMs = 2000;
constexpr int kStatusMaxPeers = 16;

// Compares the peer's user id, as the kernel recorded it for the connection, with this process's
// effective user. If it cannot be obtained, the peer counts as a stranger.
bool sameUser(QLocalSocket* socket)
{
#ifdef SO_PEERCRED
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
        return false;
    return peer.uid == ::geteuid();
#else
    (void)socket;
    return true; // the socket's own access rights (user only) are the check here
#endif
}

} // namespace

// Asker and server arrive at the same path from the data folder alone. The folder is made absolute
// and cleaned before hashing, so "data" and "./data/" agree when the working directory is the
// same; links are not resolved. 16 hex digits keep the name short, as Unix socket paths have a
// small length limit.
QString StatusSocket::pathFor(const QString& dataFolder)
{
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        runtime = dataFolder;
    const QByteArray name = QCryptographicHash::hash(QDir::cleanPath(QFileInfo(dataFolder).absoluteFilePath()).toUtf8(), QCryptographicHash::Sha256)
                                .toHex()
                                .left(16);
    return runtime + QStringLiteral("/quenlonetwork-") + QString::fromLatin1(name) + QStringLiteral(".sock");
}

std::expected<StatusSocket::Json, QString> StatusSocket::ask(const QString& path, const QString& request, std::chrono::milliseconds timeout)
{
    QElapsedTimer clock;
    clock.start();
    // One budget for all waits: with 1000 ms, a connect that took 300 leaves 700 for the rest. It
    // is held at 0 because Qt takes -1 as waiting without limit.
    const auto left = [&] { return static_cast<int>(std::max<qint64>(0, timeout.count() - clock.elapsed())); };
    if (!QFileInfo::exists(path))
        return std::unexpected(QStringLiteral("no node answers at %1 (there is no socket)").arg(path));
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(left()))
        return std::unexpected(QStringLiteral("no node answers at %1 (%2)").arg(path, socket.errorString()));
    socket.write(request.toUtf8() + '\n');
    if (!socket.waitForBytesWritten(left()))
        return std::unexpected(QStringLiteral("the node at %1 took no request (%2)").arg(path, socket.errorString()));
    QByteArray answer;
    // The size limit ends the loop for a peer that keeps sending without a newline.
    while (!answer.contains('\n') && answer.size() < 1024 * 1024) {
        // Waits only when nothing is buffered, since waitForReadyRead reports new data only. A
        // timeout or a closed connection ends the loop, and the check below decides whether a full
        // line came.
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(left()))
            break;
        answer += socket.readAll();
    }
    if (!answer.contains('\n'))
        return std::unexpected(QStringLiteral("the node at %1 did not answer in time").arg(path));
    auto status = readAnswer(answer);
    if (!status)
        return std::unexpected(QStringLiteral("the node at %1 answered something that is not a status (%2)").arg(path, status.error()));
    return status;
}

StatusSocket::Request StatusSocket::readRequest(const QByteArray& received)
{
    const qsizetype end = received.indexOf('\n');
    // The limit does not count the newline: one at index kMaxRequest still passes, one after that
    // does not.
    if (end > kMaxRequest || (end < 0 && received.size() > kMaxRequest))
        return {Request::State::tooLong, {}};
    if (end < 0)
        return {Request::State::incomplete, {}};
    // Trimming also takes off a carriage return, so "status\r\n" is read as "status".
    return {Request::State::complete, QString::fromUtf8(received.left(end)).trimmed()};
}

// Only the first line is parsed; anything after it is ignored.
std::expected<StatusSocket::Json, QString> StatusSocket::readAnswer(const QByteArray& answer)
{
    const qsizetype end = answer.indexOf('\n');
    if (end < 0)
        return std::unexpected(QStringLiteral("no line end"));
    const QByteArray line = answer.left(end);
    Json json = Json::parse(line.constBegin(), line.constEnd(), nullptr, false);
    if (json.is_discarded())
        return std::unexpected(QStringLiteral("not JSON"));
    if (!json.is_object())
        return std::unexpected(QStringLiteral("not a JSON object"));
    return json;
}

StatusServer::StatusServer(QString path, Handler handler, QObject* parent)
    : QObject(parent)
    , m_path(std::move(path))
    , m_handler(std::move(handler))
    , m_server(new QLocalServer(this))
{
    // Set before listen(), as the option applies when the socket is created.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    m_server->setMaxPendingConnections(kStatusMaxPeers);
    connect(m_server, &QLocalServer::newConnection, this, &StatusServer::onConnection);
}

StatusServer::~StatusServer()
{
    // The socket goes with the node (a node that crashed leaves it; the next one replaces it).
    if (m_server->isListening())
        m_server->close();
}

std::expected<void, QString> StatusServer::listen()
{
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    // A socket file can outlast its process, and binding to an existing path fails. A connection
    // that succeeds shows a running server and leaves its socket alone; otherwise the file is
    // removed as a leftover.
    if (QFileInfo::exists(m_path)) {
        QLocalSocket probe;
        probe.connectToServer(m_path);
        if (probe.waitForConnected(500))
            return std::unexpected(QStringLiteral("another node of this data folder answers at %1").arg(m_path));
        QLocalServer::removeServer(m_path);
    }
    if (!m_server->listen(m_path))
        return std::unexpected(QStringLiteral("cannot listen at %1: %2").arg(m_path, m_server->errorString()));
    return {};
}

void StatusServer::onConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        // Checked before readyRead is connected, so a refused peer's bytes are never parsed.
        if (!sameUser(socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadable(socket); });
        // A peer that never finishes its line is let go.
        QTimer::singleShot(kStatusRequestTimeoutMs, socket, [socket] { socket->abort(); });
    }
}

void StatusServer::onReadable(QLocalSocket* socket)
{
    // peek leaves the bytes in the socket, so an unfinished line is seen whole next time without a
    // buffer here. One byte past the limit is enough to find the last allowed newline or to know
    // the line is too long.
    const StatusSocket::Request request = StatusSocket::readRequest(socket->peek(StatusSocket::kMaxRequest + 1));
    switch (request.state) {
    case StatusSocket::Request::State::incomplete:
        return;
    case StatusSocket::Request::State::tooLong:
        disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
        socket->abort();
        return;
    case StatusSocket::Request::State::complete:
        break;
    }
    // From here on the request is settled, and more input must not start a second answer.
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
    socket->readAll();
    socket->write(answer(request.name, m_handler));
    socket->flush(); // at once: a request may end the process (a drain)
    // Closes only after pending bytes are written.
    socket->disconnectFromServer();
}

// The handler runs only for names in kRequests, so a new request has to be added there as well.
// The JSON is dumped without indentation, and line breaks inside strings are escaped, so the
// newline at the end is the only one.
QByteArray StatusServer::answer(const QString& request, const Handler& handler)
{
    Json json;
    if (std::find(std::begin(kRequests), std::end(kRequests), request.toStdString()) == std::end(kRequests)) {
        json = Json::object();
        json["error"] = "unknown request (known: status, drain)";
    } else {
        // An exception derived from std::exception becomes an object with an "error" text, so the
        // peer still gets a line it can parse.
        try {
            json = handler(request);
        } catch (const std::exception& e) {
            json = Json::object();
            json["error"] = e.what();
        }
    }
    // Text that is not UTF-8 (an error's message) is replaced, never a reason to throw here.
    return QByteArray::fromStdString(json.dump(-1, ' ', false, Json::error_handler_t::replace)) + '\n';
}

} // namespace qn
