#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QUrl>

#include <expected>
#include <optional>

namespace qn {

// Why the egress guard answers a request itself: the status and its reason phrase.
struct GuardAnswer {
    int status = 400;
    QByteArray reason;
};

// Where the first head ends in what one side of a connection sent so far. A head may be no longer
// than a fixed size with its empty line: one whose end is not within that size is refused, however
// it came in (byte by byte, or with its end and more in one piece).
struct HeadEnd {
    enum class State { incomplete, complete, tooLarge };
    State state = State::incomplete;
    // A complete head's size, with the empty line that ends it.
    qsizetype size = 0;

    [[nodiscard]] static HeadEnd in(QByteArrayView data, qsizetype mostBytes);
};

// A request head as the egress guard reads it: the engine's proxy requests, which a page shapes
// (its addresses, its header values). Strict: lines end in CRLF and hold no other CR or LF, the
// request line is "METHOD TARGET HTTP/1.x" with single spaces, header names are tokens and header
// values hold no control characters; no continued (folded) header lines.
struct GuardRequest {
    // CONNECT host:port (an https page, a WebSocket, a TCP relay): a tunnel once connected.
    bool tunnel = false;
    QByteArray method;
    // Where to connect: https://host:port for a tunnel, the absolute http address otherwise.
    QUrl target;
    // A forwarded request's head as the server gets it: the origin form, the end-to-end header
    // lines, and "Connection: close" (the guard forwards one request per connection). Empty for a tunnel.
    QByteArray upstreamHead;

    // Reads `head`: the request line and header lines up to and with the empty line.
    [[nodiscard]] static std::expected<GuardRequest, GuardAnswer> parse(QByteArrayView head);
    // A forwarded request (its upstream head and what follows) as an HTTP proxy takes it: the
    // target in absolute form, and the proxy's login (Basic) when there is one.
    [[nodiscard]] static QByteArray toAbsoluteForm(const QByteArray& forwarded, const QUrl& target, const QString& user, const QString& password);
};

// One response head of a forwarded request, as the egress guard passes it on.
struct GuardResponse {
    // The head as the client gets it: the status line, the end-to-end header lines and, for a final
    // answer, "Connection: close" (the connection ends with the answer).
    QByteArray head;
    int status = 0;
    // A 1xx answer: another head follows.
    bool interim = false;
    // Bytes of the body still to come; -1: until the server closes the connection.
    qint64 bodyLength = -1;

    // Reads the first head of `data` (what the server sent so far) for a request of `method`: none
    // while the head is not complete; `consumed` says how much of `data` it was. A head the guard
    // cannot read soundly (no status line, a bad or repeated length) is answered 502.
    [[nodiscard]] static std::optional<std::expected<GuardResponse, GuardAnswer>> parse(QByteArrayView data, QByteArrayView method,
                                                                                        qsizetype* consumed);
};

} // namespace qn
