#pragma once

#include <QObject>
#include <QString>

#include <expected>
#include <functional>
#include <optional>

class QTcpServer;
class QTcpSocket;

namespace qn {

// A small HTTP server on the loopback only that answers "GET /metrics" with the text the provider
// gives (the Prometheus text format); every other request gets a short error. It reads at most a
// request head of 8 KiB, gives a peer two seconds for it and closes each connection after its answer.
class MetricsServer final : public QObject {
    Q_OBJECT
public:
    using Provider = std::function<QByteArray()>;

    MetricsServer(quint16 port, Provider provider, QObject* parent = nullptr);

    // Listens on 127.0.0.1 at the port (0: one the system picks); returns why it cannot.
    [[nodiscard]] std::expected<void, QString> listen();
    [[nodiscard]] quint16 port() const;

    // The answer (status line, headers, body) to the request head `head`; public for tests.
    [[nodiscard]] static QByteArray respond(const QByteArray& head, const Provider& provider);
    // The answer to a peer that has sent `received` so far: none while its head is still coming,
    // a refusal once more than kMaxHead bytes came without the head's end, else respond()'s.
    [[nodiscard]] static std::optional<QByteArray> answerFor(const QByteArray& received, const Provider& provider);

    static constexpr qsizetype kMaxHead = 8 * 1024;

private:
    void onConnection();
    void onReadable(QTcpSocket* socket);

    quint16 m_port;
    Provider m_provider;
    QTcpServer* m_server;
};

} // namespace qn
