// What the egress guard makes of the request heads a page shapes, and of the answer heads a
// server sends: the table of what it takes, rewrites and refuses.
#include "core/network/guard_request.h"

#include <gtest/gtest.h>

namespace qn {
namespace {

// Runs each head through GuardRequest::parse. A CONNECT becomes an https target and a tunnel; any
// other method needs an absolute http URL and gets a rewritten head for the server. Whatever
// breaks the strict syntax is refused with status 400 rather than repaired.
TEST(GuardRequestTest, RequestHeads)
{
    struct Case {
        QByteArray head;
        int refusedWith; // 0: taken
        // Stays empty in refused cases, which are checked for their status alone.
        QByteArray target = {};
        // Empty for CONNECT too, since a tunnel has no head to pass on.
        QByteArray upstreamHead = {};
    };
    const Case cases[] = {
        {"CONNECT x.com:443 HTTP/1.1\r\nHost: x.com:443\r\n\r\n", 0, "https://x.com:443"},
        {"CONNECT [2606:4700::1111]:443 HTTP/1.1\r\n\r\n", 0, "https://[2606:4700::1111]:443"},
        {"GET http://example.org/a/b?c=1&d=%20 HTTP/1.1\r\nHost: example.org\r\nProxy-Connection: keep-alive\r\n"
         "Proxy-Authorization: Basic c2VjcmV0\r\nConnection: keep-alive\r\nKeep-Alive: 5\r\nAccept: */*\r\n\r\n",
         0, "http://example.org/a/b?c=1&d=%20", "GET /a/b?c=1&d=%20 HTTP/1.1\r\nHost: example.org\r\nAccept: */*\r\nConnection: close\r\n\r\n"},
        {"GET http://example.org?x HTTP/1.0\r\n\r\n", 0, "http://example.org?x", "GET /?x HTTP/1.0\r\nConnection: close\r\n\r\n"},
        {"POST http://example.org:8080 HTTP/1.1\r\nContent-Length: 3\r\n\r\n", 0, "http://example.org:8080",
         "POST / HTTP/1.1\r\nContent-Length: 3\r\nConnection: close\r\n\r\n"},
        // The request line.
        {"GET  http://example.org/ HTTP/1.1\r\n\r\n", 400},
        {"GET http://example.org/ HTTP/2\r\n\r\n", 400},
        {"GET http://example.org/\r\n\r\n", 400},
        {"G@T http://example.org/ HTTP/1.1\r\n\r\n", 400},
        {"GET /relative HTTP/1.1\r\n\r\n", 400},
        {"GET https://example.org/ HTTP/1.1\r\n\r\n", 400},
        {"GET ftp://example.org/ HTTP/1.1\r\n\r\n", 400},
        {"GET http://user:pw@example.org/ HTTP/1.1\r\n\r\n", 400},
        {"GET http://example.org/#fragment HTTP/1.1\r\n\r\n", 400},
        {"GET http:///path HTTP/1.1\r\n\r\n", 400},
        {"GET http://example.org/\x01 HTTP/1.1\r\n\r\n", 400},
        // Lines: CRLF only, no folding, header names are tokens, values have no control characters.
        {"GET http://example.org/ HTTP/1.1\nHost: example.org\r\n\r\n", 400},
        {"GET http://example.org/ HTTP/1.1\r\nX-A: a\rb\r\n\r\n", 400},
        {"GET http://example.org/ HTTP/1.1\r\nX-A: a\r\n folded\r\n\r\n", 400},
        {"GET http://example.org/ HTTP/1.1\r\nX A: a\r\n\r\n", 400},
        {"GET http://example.org/ HTTP/1.1\r\n: a\r\n\r\n", 400},
        {"GET http://example.org/ HTTP/1.1\r\nX-A: a\x7f\r\n\r\n", 400},
        {"GET http://example.org/ HTTP/1.1\r\nno colon\r\n\r\n", 400},
        {"GET http://example.org/ HTTP/1.1\r\n\r\n\r\n", 400},
        {"GET http://example.org/ HTTP/1.1\r\n", 400},
        // CONNECT's authority: host and port, nothing else.
        {"CONNECT x.com HTTP/1.1\r\n\r\n", 400},
        {"CONNECT x.com: HTTP/1.1\r\n\r\n", 400},
        {"CONNECT x.com:0 HTTP/1.1\r\n\r\n", 400},
        {"CONNECT x.com:65536 HTTP/1.1\r\n\r\n", 400},
        {"CONNECT x.com:+443 HTTP/1.1\r\n\r\n", 400},
        {"CONNECT x.com:0443 HTTP/1.1\r\n\r\n", 0, "https://x.com:443"},
        {"CONNECT x.com:443/path HTTP/1.1\r\n\r\n", 400},
        {"CONNECT x.com:443?q HTTP/1.1\r\n\r\n", 400},
        {"CONNECT user@x.com:443 HTTP/1.1\r\n\r\n", 400},
        {"CONNECT :443 HTTP/1.1\r\n\r\n", 400},
        {"CONNECT [::1:443 HTTP/1.1\r\n\r\n", 400},
        {"CONNECT x.com\\@evil:443 HTTP/1.1\r\n\r\n", 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.head.toStdString());
        const auto request = GuardRequest::parse(c.head);
        if (c.refusedWith != 0) {
            ASSERT_FALSE(request.has_value());
            EXPECT_EQ(request.error().status, c.refusedWith);
            continue;
        }
        ASSERT_TRUE(request.has_value()) << request.error().status;
        // Compared in encoded form, so that %20 has to come through as %20 and not as a space;
        // that form is plain ASCII, so toLatin1 loses nothing.
        EXPECT_EQ(request->target.toString(QUrl::FullyEncoded).toLatin1(), c.target);
        EXPECT_EQ(request->tunnel, c.head.startsWith("CONNECT "));
        EXPECT_EQ(request->upstreamHead, c.upstreamHead);
    }
}

// The result has two layers: an empty outer one means the head has not fully arrived, and the
// inner one holds either the answer or the status to refuse with, here 502.
TEST(GuardRequestTest, AnswerHeads)
{
    struct Case {
        QByteArray data;
        QByteArray method;
        int refusedWith; // 0: taken; -1: not complete yet
        QByteArray head = {};
        // The body's length where the head settles it, otherwise -1.
        qint64 bodyLength = -1;
        // Marks a 1xx answer, after which the final one is still to come.
        bool interim = false;
    };
    // Transfer-Encoding outranks Content-Length, so the chunked case gives -1 despite its 5; a 204
    // or an answer to HEAD has no body, so 9 becomes 0. A repeated length is taken if both are
    // equal (5 and 5), but refused if they differ or share one line as "5, 5". Twenty nines do not
    // fit a qint64. The 100 Continue head passes unchanged, without the closing headers that final
    // answers get.
    const Case cases[] = {
        {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: keep-alive\r\nKeep-Alive: timeout=5\r\n\r\nhello", "GET", 0,
         "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\nProxy-Connection: close\r\n\r\n", 5},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: 5\r\n\r\n", "GET", 0,
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: 5\r\nConnection: close\r\nProxy-Connection: close\r\n\r\n", -1},
        {"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\n\r\n", "POST", 0, "HTTP/1.1 100 Continue\r\n\r\n", -1, true},
        {"HTTP/1.1 204 No Content\r\nContent-Length: 9\r\n\r\n", "GET", 0, "HTTP/1.1 204 No Content\r\nContent-Length: 9\r\nConnection: close\r\nProxy-Connection: close\r\n\r\n", 0},
        {"HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\n", "HEAD", 0, "HTTP/1.1 200 OK\r\nContent-Length: 9\r\nConnection: close\r\nProxy-Connection: close\r\n\r\n", 0},
        {"HTTP/1.1 404\r\n\r\n", "GET", 0, "HTTP/1.1 404\r\nConnection: close\r\nProxy-Connection: close\r\n\r\n", -1},
        {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n", "GET", -1},
        {"HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n", "GET", 502},
        {"HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n", "GET", 502},
        {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\n", "GET", 502},
        {"HTTP/1.1 200 OK\r\nContent-Length: 5, 5\r\n\r\n", "GET", 502},
        {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 5\r\n\r\n", "GET", 0,
         "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 5\r\nConnection: close\r\nProxy-Connection: close\r\n\r\n", 5},
        {"HTTP/1.1 2000 OK\r\n\r\n", "GET", 502},
        {"HTTP/1.1 020 OK\r\n\r\n", "GET", 502},
        {"HTTP/1.1 abc OK\r\n\r\n", "GET", 502},
        {"ICY 200 OK\r\n\r\n", "GET", 502},
        {"HTTP/1.1 200 OK\r\nX: a\nb\r\n\r\n", "GET", 502},
        {"HTTP/1.1 200 OK\r\nX-Injected\r\n\r\n", "GET", 502},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data.toStdString());
        qsizetype consumed = 0;
        const auto answer = GuardResponse::parse(c.data, c.method, &consumed);
        // Only the outer layer may be looked at here; there is no inner result to read yet.
        if (c.refusedWith == -1) {
            EXPECT_FALSE(answer.has_value());
            continue;
        }
        ASSERT_TRUE(answer.has_value());
        if (c.refusedWith != 0) {
            ASSERT_FALSE(answer->has_value());
            EXPECT_EQ(answer->error().status, c.refusedWith);
            continue;
        }
        ASSERT_TRUE(answer->has_value()) << answer->error().status;
        EXPECT_EQ((*answer)->head, c.head);
        EXPECT_EQ((*answer)->bodyLength, c.bodyLength);
        EXPECT_EQ((*answer)->interim, c.interim);
        // For the interim case that is 21 + 4 = 25 bytes, which leaves the 200 answer in the data
        // for the next parse.
        EXPECT_EQ(consumed, c.data.indexOf("\r\n\r\n") + 4) << "the first head, and nothing of what follows it";
    }
}

// Where a head ends in what came so far, within the limit (here 32 bytes with the empty line).
TEST(GuardRequestTest, HeadEndsWithinTheLimit)
{
    using State = HeadEnd::State;
    // The shortest full request below is exactly this long: 28 bytes of request line and two line
    // ends of two bytes each.
    constexpr qsizetype kMost = 32;
    struct Case {
        QByteArray data;
        State state;
        // Remains 0 unless the head is complete.
        qsizetype size = 0;
    };
    // Without an end, the count of bytes decides: 31 are incomplete, 32 are too large. With an
    // end, only the bytes up to it count, so a body behind a head of 32 bytes does no harm,
    // whereas a head of 33 is too large even though it is all there.
    const Case cases[] = {
        {"", State::incomplete},
        {"GET http://ab.exam/ HTTP/1.1\r\n", State::incomplete},
        {"GET http://ab.exam/ HTTP/1.1\r\n\r", State::incomplete},     // its end may come with the next byte
        {"GET http://ab.exam/ HTTP/1.1\r\n\r\n", State::complete, 32}, // exactly the limit
        {"GET http://ab.exam/ HTTP/1.1\r\n\r\nbody and more", State::complete, 32},
        {"GET http://abc.exam/ HTTP/1.1\r\n\r\n", State::tooLarge},    // a byte beyond it, in one piece
        {"GET http://ab.exam/ HTTP/1.1\r\nXY", State::tooLarge},       // its end can no longer come in time
        {QByteArray(31, 'a'), State::incomplete},
        {QByteArray(32, 'a'), State::tooLarge},
        {"\r\n\r\n\r\n\r\n", State::complete, 4},                      // the first end counts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data.toStdString());
        const HeadEnd end = HeadEnd::in(c.data, kMost);
        // Compared as integers, so that a failed check prints plain numbers.
        EXPECT_EQ(static_cast<int>(end.state), static_cast<int>(c.state));
        EXPECT_EQ(end.size, c.size);
    }
}

} // namespace
} // namespace qn
