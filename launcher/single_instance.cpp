#include "single_instance.h"

#include "core/platform/deep_links.h"

#include <QDir>
#include <QLocalSocket>
#include <QPointer>
#include <QtEndian>

namespace qn {

namespace {

QString socketPath(const QString& directory) { return QDir(directory).filePath(QStringLiteral("quenlonetwork.sock")); }

} // namespace

SingleInstance::SingleInstance(QString directory, QString scheme, QObject* parent)
    : QObject(parent)
    , m_directory(std::move(directory))
    , m_scheme(std::move(scheme))
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::onConnection);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::claim()
{
    QDir().mkpath(m_directory);
    m_lock = std::make_unique<QLockFile>(QDir(m_directory).filePath(QStringLiteral("quenlonetwork.lock")));
    if (!m_lock->tryLock(0)) {
        m_lock.reset();
        return false;
    }
    // We hold the lock, so a socket file left behind is stale.
    QLocalServer::removeServer(socketPath(m_directory));
    return m_server.listen(socketPath(m_directory));
}

QStringList SingleInstance::linksIn(const QStringList& arguments) const
{
    QStringList links;
    for (const QString& argument : arguments) {
        if (argument.size() > kMaxLinkLength)
            continue;
        const QUrl url(argument, QUrl::StrictMode);
        if (url.isValid() && url.scheme().compare(m_scheme, Qt::CaseInsensitive) == 0)
            links << argument;
    }
    return links;
}

SingleInstance::Message SingleInstance::decodeMessage(const QByteArray& buffer)
{
    Message message;
    if (buffer.size() < 4)
        return message;
    const quint32 length = qFromBigEndian<quint32>(buffer.constData());
    if (length > static_cast<quint32>(kMaxMessageLength)) {
        message.status = Message::Status::tooLong;
        return message;
    }
    if (buffer.size() < 4 + static_cast<qsizetype>(length))
        return message;
    const QString text = QString::fromUtf8(buffer.mid(4, length));
    message.status = Message::Status::complete;
    message.size = 4 + static_cast<qsizetype>(length);
    message.parts = text.isEmpty() ? QStringList{} : text.split(QLatin1Char('\n'));
    return message;
}

bool SingleInstance::forward(const QStringList& arguments, int timeoutMs) const
{
    QLocalSocket socket;
    socket.connectToServer(socketPath(m_directory));
    if (!socket.waitForConnected(timeoutMs))
        return false;
    QByteArray payload = linksIn(arguments).join(QLatin1Char('\n')).toUtf8();
    if (payload.size() > kMaxMessageLength)
        payload.clear();
    QByteArray frame(4, Qt::Uninitialized);
    qToBigEndian<quint32>(static_cast<quint32>(payload.size()), frame.data());
    frame += payload;
    socket.write(frame);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return true;
}

void SingleInstance::onConnection()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        QPointer<QLocalSocket> guard(socket);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, guard] {
            if (!guard)
                return;
            const Message message = decodeMessage(guard->peek(4 + kMaxMessageLength));
            if (message.status == Message::Status::tooLong) {
                guard->abort();
                return;
            }
            if (message.status == Message::Status::incomplete)
                return;
            guard->read(message.size);
            guard->disconnectFromServer();
            emit activated();
            for (const QString& link : linksIn(message.parts))
                emit linkReceived(QUrl(link, QUrl::StrictMode));
        });
    }
}

void connectDeepLinks(SingleInstance& instance, DeepLinkService& links, const QStringList& arguments)
{
    QObject::connect(&instance, &SingleInstance::linkReceived, &links, &DeepLinkService::deliver);
    for (const QString& link : instance.linksIn(arguments))
        links.deliver(QUrl(link));
}

} // namespace qn
