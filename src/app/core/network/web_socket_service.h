#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <stdexcept>

class QWebSocket;

namespace qn {

class WebSocketError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a connection publishes. Events reach listeners on a later turn of the event loop; an event
// published while nobody listens is lost. `done` ends the stream.
class WebSocketStream final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void message(const QString& frame);
    void error(const QString& error);
    void done();
};

// One WebSocket connection to the job channel. Not reused once closed: the owner creates a new
// service for the next attempt.
class WebSocketService final : public QObject {
    Q_OBJECT
public:
    explicit WebSocketService(QObject* parent = nullptr);
    ~WebSocketService() override;

    // Completes when the connection is open. On failure writes
    // "WebSocketService: Failed to connect <error>" through Log::error and throws WebSocketError.
    QCoro::Task<> connect(QUrl url);
    // The stream of the current connection; none before connect() and after disconnect().
    [[nodiscard]] WebSocketStream* stream() const { return m_messages; }
    // Sends one text frame (dropped without a connection). `log`: write the data through Log::info.
    void send(const QString& data, bool log = true);
    // Closes the connection and the stream; returns at once.
    void disconnect();

    [[nodiscard]] bool manuallyClosed() const { return m_manuallyClosed; }
    [[nodiscard]] bool isConnected() const { return m_channel != nullptr; }

private:
    void publish(const std::function<void(WebSocketStream*)>& event);
    void detach();

    QWebSocket* m_channel = nullptr;
    QPointer<WebSocketStream> m_messages;
    bool m_manuallyClosed = false;
};

} // namespace qn
