#pragma once

#include <QObject>
#include <QString>

#include <nlohmann/json.hpp>

#include <chrono>
#include <expected>
#include <functional>

class QLocalServer;
class QLocalSocket;

namespace qn {

// The local socket a running node answers on, one per data folder, for the node's own user only
// (the socket in the user's runtime folder with user-only access, and each peer's credentials
// checked). A client sends one request line ("status", "drain"), the node answers one JSON line and
// closes the connection.
class StatusSocket {
public:
    using Json = nlohmann::ordered_json;

    // The socket of the node whose data folder is `dataFolder`: in the runtime folder, named after
    // the folder (a socket path has little room), so two nodes with folders of their own never meet.
    [[nodiscard]] static QString pathFor(const QString& dataFolder);
    // Asks the node at `path` (blocking, at most `timeout`): its answer, or why there is none.
    [[nodiscard]] static std::expected<Json, QString> ask(const QString& path, const QString& request, std::chrono::milliseconds timeout);

    // A peer's request as read from the bytes it has sent so far: one line of at most kMaxRequest
    // bytes before its line feed.
    struct Request {
        enum class State {
            incomplete, // no line feed yet, and room for one
            tooLong,    // more than kMaxRequest bytes before a line feed: the peer is let go
            complete,
        };
        State state = State::incomplete;
        // Complete: the line without its end and the blanks around it.
        QString name;
    };
    [[nodiscard]] static Request readRequest(const QByteArray& received);

    // The node's answer line (`answer`'s bytes up to their first line feed) as the status it is:
    // a JSON object, or why it is none.
    [[nodiscard]] static std::expected<Json, QString> readAnswer(const QByteArray& answer);

    static constexpr qsizetype kMaxRequest = 64;
};

class StatusServer final : public QObject {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;
    // Answers a request; an unknown one gets {"error": ...} from the server itself.
    using Handler = std::function<Json(const QString& request)>;

    StatusServer(QString path, Handler handler, QObject* parent = nullptr);
    ~StatusServer() override;

    // Listens at the path; a socket left there by a node that is gone is replaced, one that a
    // running node answers on is not. Returns why it cannot listen.
    [[nodiscard]] std::expected<void, QString> listen();
    [[nodiscard]] QString path() const { return m_path; }

    // The answer line (one JSON object and a line feed) to a complete request: the handler's for a
    // request it knows, else an error; a handler that throws gives its error.
    [[nodiscard]] static QByteArray answer(const QString& request, const Handler& handler);

    // Requests the handler knows; others are refused.
    static constexpr const char* kRequests[] = {"status", "drain"};

private:
    void onConnection();
    void onReadable(QLocalSocket* socket);

    QString m_path;
    Handler m_handler;
    QLocalServer* m_server;
};

} // namespace qn
