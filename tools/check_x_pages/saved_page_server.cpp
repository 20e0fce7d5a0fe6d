/*
 * Answers HTTP GETs on the loopback address with files of one folder. A connection's bytes gather
 * in a property of its socket until the blank line that ends the request header, then one response
 * goes out and the connection closes. Call listen() before urlOf(), which writes the bound port
 * into the address.
 */
#include "saved_page_server.h"

#include <QFile>
#include <QTcpSocket>

#include <nlohmann/json.hpp>

namespace qn::tools {

SavedPageServer::SavedPageServer(QDir folder)
    : m_folder(std::move(folder))
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        // One newConnection signal can stand for several waiting connections, so the queue is
        // emptied each time.
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
        }
    });
}

bool SavedPageServer::listen() { return m_server.listen(QHostAddress::LocalHost, 0); }

QUrl SavedPageServer::urlOf(const QString& file) const
{
    // The name goes in last, because an escape in it such as %20 would look like a place marker to
    // a later arg().
    return QUrl(QStringLiteral("http://127.0.0.1:%1/page/%2").arg(port()).arg(QString::fromLatin1(QUrl::toPercentEncoding(file))));
}

QByteArray SavedPageServer::markupOf(const QByteArray& saved)
{
    const QByteArray trimmed = saved.trimmed();
    if (!trimmed.startsWith('"'))
        return saved;
    // With exceptions off, broken JSON yields a value that is not a string, and the file is sent
    // unchanged.
    const nlohmann::json text = nlohmann::json::parse(trimmed.constBegin(), trimmed.constEnd(), nullptr, false);
    return text.is_string() ? QByteArray::fromStdString(text.get<std::string>()) : saved;
}

void SavedPageServer::answer(QTcpSocket* socket)
{
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    socket->setProperty("request", request);
    constexpr qsizetype kLongestRequest = 64 * 1024; // an engine's GET is far shorter
    if (request.size() > kLongestRequest) {
        socket->abort();
        return;
    }
    if (!request.contains("\r\n\r\n"))
        return;
    const QList<QByteArray> line = request.left(request.indexOf("\r\n")).split(' ');
    QByteArray status = "404 Not Found";
    QByteArray body = "not here";
    QByteArray type = "text/plain";
    if (line.size() == 3 && line[0] == "GET" && line[1].startsWith("/page/")) {
        // Dropping the six characters of "/page/" and decoding turns "/page/a%20b.html" into "a
        // b.html".
        const QString name = QUrl::fromPercentEncoding(line[1].mid(6));
        // Only the folder's own files, by their plain names.
        if (!name.contains(u'/') && !name.startsWith(u'.') && m_folder.exists(name)) {
            QFile file(m_folder.filePath(name));
            if (file.open(QIODevice::ReadOnly)) {
                status = "200 OK";
                body = markupOf(file.readAll());
                type = "text/html; charset=utf-8";
            }
        }
    }
    socket->write("HTTP/1.1 " + status + "\r\nContent-Type: " + type + "\r\nContent-Length: " + QByteArray::number(body.size())
        + "\r\nContent-Security-Policy: script-src 'unsafe-eval'; "
          "object-src 'none'\r\nConnection: close\r\n\r\n"
        + body);
    // Queued bytes are still sent before the socket closes, whereas abort() would drop them.
    socket->disconnectFromHost();
}

} // namespace qn::tools
