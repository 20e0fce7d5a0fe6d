#include "core/supervision/status_socket.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

namespace qn {

namespace {

// How long a peer may take to send its request line.
constexpr int kStatusRequestTimeoutMs = 2000;
constexpr int kStatusMaxPeers = 16;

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
    while (!answer.contains('\n') && answer.size() < 1024 * 1024) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(left()))
            break;
        answer += socket.readAll();
    }
    if (!answer.contains('\n'))
        return std::unexpected(QStringLiteral("the node at %1 did not answer in time").arg(path));
    const QByteArray line = answer.left(answer.indexOf('\n'));
    Json json = Json::parse(line.constBegin(), line.constEnd(), nullptr, false);
    if (!json.is_object())
        return std::unexpected(QStringLiteral("the node at %1 answered something that is not a status").arg(path));
    return json;
}

StatusServer::StatusServer(QString path, Handler handler, QObject* parent)
    : QObject(parent)
    , m_path(std::move(path))
    , m_handler(std::move(handler))
    , m_server(new QLocalServer(this))
{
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
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > StatusSocket::kMaxRequest)
            socket->abort();
        return;
    }
    const QString request = QString::fromUtf8(socket->readLine(StatusSocket::kMaxRequest + 1)).trimmed();
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
    Json answer;
    if (std::find(std::begin(kRequests), std::end(kRequests), request.toStdString()) == std::end(kRequests)) {
        answer = Json::object();
        answer["error"] = "unknown request (known: status, drain)";
    } else {
        try {
            answer = m_handler(request);
        } catch (const std::exception& e) {
            answer = Json::object();
            answer["error"] = e.what();
        }
    }
    socket->write(QByteArray::fromStdString(answer.dump()) + '\n');
    socket->flush(); // at once: a request may end the process (a drain)
    socket->disconnectFromServer();
}

} // namespace qn
