// The metrics endpoint's reading of what a peer sends: the bytes as they arrive in pieces, until
// the server answers (the request head's end, or too many bytes without it), and the answer.
// Input: one byte giving the size of the pieces (0: all at once), then the bytes the peer sends.
#include "fuzz_support.h"

#include "core/supervision/metrics_server.h"

#include <QRegularExpression>

namespace {

const QByteArray kBody = "quenlo_node_up 1\n";

// The status an answer must have, reckoned from the request line on its own.
int expectedStatus(const QByteArray& received)
{
    const qsizetype end = received.indexOf("\r\n\r\n");
    if (end < 0 || end + 4 > qn::MetricsServer::kMaxHead)
        return 431;
    const QByteArray line = received.left(received.indexOf("\r\n"));
    static const QRegularExpression form(QStringLiteral("^([^ ]*) (/[^ ]*) HTTP/1\\.[01]\\z"));
    const QRegularExpressionMatch match = form.match(QString::fromLatin1(line));
    if (!match.hasMatch())
        return 400;
    if (match.captured(1) != QLatin1String("GET") && match.captured(1) != QLatin1String("HEAD"))
        return 405;
    const QString target = match.captured(2);
    return target == QLatin1String("/metrics") || target.startsWith(QLatin1String("/metrics?")) ? 200 : 404;
}

bool printable(const QByteArray& head)
{
    for (const char c : head)
        if ((c < 0x20 || c > 0x7e) && c != '\r' && c != '\n')
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace qn;
    if (size == 0)
        return 0;
    const qsizetype piece = data[0];
    const QByteArray sent = fuzz::bytes(data + 1, size - 1);
    int scrapes = 0;
    const MetricsServer::Provider provider = [&] {
        ++scrapes;
        return kBody;
    };

    // The server's way: what has arrived so far, until there is an answer.
    QByteArray received;
    std::optional<QByteArray> answer;
    for (qsizetype at = 0; !answer && at < sent.size();) {
        const qsizetype take = piece == 0 ? sent.size() : piece;
        received += sent.mid(at, take);
        at += take;
        answer = MetricsServer::answerFor(received, provider);
    }
    if (!answer) {
        FUZZ_CHECK(!sent.contains("\r\n\r\n") && sent.size() <= MetricsServer::kMaxHead);
        FUZZ_CHECK(scrapes == 0);
        return 0;
    }
    const int status = expectedStatus(received);
    FUZZ_CHECK_MSG(answer->startsWith(QByteArray("HTTP/1.1 " + QByteArray::number(status) + ' ')), QString::fromLatin1(answer->left(40)));
    FUZZ_CHECK(scrapes == (status == 200 ? 1 : 0));
    // Once it has answered, more bytes would not change the answer.
    FUZZ_CHECK(MetricsServer::answerFor(sent, provider) == answer);

    const qsizetype headEnd = answer->indexOf("\r\n\r\n");
    FUZZ_CHECK(headEnd > 0);
    const QByteArray head = answer->left(headEnd + 4);
    const QByteArray body = answer->mid(headEnd + 4);
    FUZZ_CHECK(printable(head) && head.contains("\r\nConnection: close\r\n"));
    static const QRegularExpression length(QStringLiteral("\r\nContent-Length: (\\d+)\r\n"));
    const QRegularExpressionMatch declared = length.match(QString::fromLatin1(head));
    FUZZ_CHECK(declared.hasMatch());
    const bool headOnly = status == 200 && received.startsWith("HEAD ");
    if (status == 200)
        FUZZ_CHECK(declared.captured(1).toLongLong() == kBody.size() && body == (headOnly ? QByteArray() : kBody));
    else
        FUZZ_CHECK(declared.captured(1).toLongLong() == body.size() && !body.isEmpty());
    if (status == 405)
        FUZZ_CHECK(head.contains("\r\nAllow: GET, HEAD\r\n"));
    return 0;
}
