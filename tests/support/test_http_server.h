#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTcpServer>

#include <functional>

namespace qn::test {

// A small HTTP/1.1 server on 127.0.0.1 for tests: answers each path from a table, records every
// request, and can accept a request and never answer it.
class TestHttpServer final : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QByteArray target; // path with query
        QHash<QByteArray, QByteArray> headers; // lower-case names
        QByteArray body;
    };
    struct Reply {
        int status = 200;
        QByteArray contentType = "application/json";
        QByteArray body;
        bool silent = false; // read the request, never answer
    };

    TestHttpServer();
    [[nodiscard]] quint16 port() const { return m_server.serverPort(); }
    [[nodiscard]] QString origin() const;

    // Answers requests whose path (without query) is `path`.
    void route(const QByteArray& path, Reply reply) { m_routes.insert(path, std::move(reply)); }
    // Drops every open connection.
    void dropConnections();
    // Writes `bytes` to every connection whose request is held unanswered (a trickle of an answer).
    void writeToHeld(const QByteArray& bytes);

    QList<Request> requests;

private:
    void onConnection();
    void serve(QTcpSocket* socket);

    QTcpServer m_server;
    QHash<QByteArray, Reply> m_routes;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QList<QTcpSocket*> m_held;
};

// A port on 127.0.0.1 where nothing listens (a connection is refused at once).
[[nodiscard]] quint16 closedPort();

// A listening port whose accept queue is full: a new connection never completes its handshake.
class UnansweredPort {
public:
    UnansweredPort();
    ~UnansweredPort();
    [[nodiscard]] quint16 port() const { return m_port; }

private:
    int m_listener = -1;
    QList<int> m_fillers;
    quint16 m_port = 0;
};

} // namespace qn::test
