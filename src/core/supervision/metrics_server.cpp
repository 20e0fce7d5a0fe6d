/*
 * Answers HTTP requests on the loopback address with text fetched from a callback at request time.
 * After listen(), each accepted socket gathers bytes until answerFor can decide, gets one answer
 * and is closed. The bytes so far are kept in a property of the socket itself, so they go when it
 * goes and the server needs no table of peers. The static methods that choose an answer touch no
 * socket.
 */
#include "core/supervision/metrics_server.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace qn {

namespace {

constexpr int kMetricsHeadTimeoutMs = 2000;
constexpr int kMetricsMaxPeers = 16;

// `extra` holds whole header lines, each with its own line end, because the blank line that closes
// the head follows directly.
QByteArray httpAnswer(int status, const QByteArray& reason, const QByteArray& type, const QByteArray& body, const QByteArray& extra = {})
{
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\nContent-Type: " + type + "\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\nConnection: close\r\n" + extra + "\r\n" + body;
}

} // namespace

MetricsServer::MetricsServer(quint16 port, Provider provider, QObject* parent)
    : QObject(parent)
    , m_port(port)
    , m_provider(std::move(provider))
    , m_server(new QTcpServer(this))
{
    // Limits the connections waiting to be taken by onConnection, not those already being served.
    m_server->setMaxPendingConnections(kMetricsMaxPeers);
    connect(m_server, &QTcpServer::newConnection, this, &MetricsServer::onConnection);
}

std::expected<void, QString> MetricsServer::listen()
{
    if (!m_server->listen(QHostAddress::LocalHost, m_port))
        return std::unexpected(QStringLiteral("cannot listen on 127.0.0.1:%1 for metrics: %2").arg(m_port).arg(m_server->errorString()));
    return {};
}

// The real port, which matters when m_port is 0; it is 0 while the server is not listening.
quint16 MetricsServer::port() const { return m_server->serverPort(); }

QByteArray MetricsServer::respond(const QByteArray& head, const Provider& provider)
{
    const QByteArray text = "text/plain; charset=utf-8";
    const qsizetype end = head.indexOf("\r\n");
    // "GET /metrics HTTP/1.1" gives three parts; a doubled space gives a fourth, empty one and so
    // a 400.
    const QList<QByteArray> parts = head.left(end < 0 ? head.size() : end).split(' ');
    if (parts.size() != 3 || (parts[2] != "HTTP/1.1" && parts[2] != "HTTP/1.0") || !parts[1].startsWith('/'))
        return httpAnswer(400, "Bad Request", text, "bad request\n");
    if (parts[0] != "GET" && parts[0] != "HEAD")
        return httpAnswer(405, "Method Not Allowed", text, "only GET\n", "Allow: GET, HEAD\r\n");
    // A query is ignored: "/metrics?x=1" is matched as "/metrics".
    const qsizetype query = parts[1].indexOf('?');
    if (parts[1].left(query < 0 ? parts[1].size() : query) != "/metrics")
        return httpAnswer(404, "Not Found", text, "the metrics are at /metrics\n");
    const QByteArray body = provider();
    QByteArray reply = httpAnswer(200, "OK", "text/plain; version=0.0.4; charset=utf-8", body);
    // HEAD keeps the Content-Length of the full body and drops only the body.
    if (parts[0] == "HEAD")
        reply.chop(body.size());
    return reply;
}

void MetricsServer::onConnection()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
        // An answer does not stop the timer, so the limit covers the whole connection. With the
        // socket as context, the timer's call is dropped once the socket is deleted.
        QTimer::singleShot(kMetricsHeadTimeoutMs, socket, [socket] { socket->abort(); });
    }
}

std::optional<QByteArray> MetricsServer::answerFor(const QByteArray& received, const Provider& provider)
{
    const qsizetype end = received.indexOf("\r\n\r\n");
    // If the end is found but lies past the limit, more than kMaxHead bytes have arrived, so the
    // inner test fails and the refusal follows.
    if (end < 0 || end + 4 > kMaxHead) {
        if (received.size() <= kMaxHead)
            return std::nullopt;
        return httpAnswer(431, "Request Header Fields Too Large", "text/plain; charset=utf-8", "request head too large\n");
    }
    // The request head is all that is read; a body (which GET has none of) is ignored.
    return respond(received.left(end + 4), provider);
}

void MetricsServer::onReadable(QTcpSocket* socket)
{
    const QByteArray received = socket->property("head").toByteArray() + socket->read(kMaxHead + 1);
    const std::optional<QByteArray> answer = answerFor(received, m_provider);
    if (!answer) {
        socket->setProperty("head", received);
        return;
    }
    // Later bytes must not draw a second answer.
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    socket->write(*answer);
    socket->disconnectFromHost();
}

} // namespace qn
