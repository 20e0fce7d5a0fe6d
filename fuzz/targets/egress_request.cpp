// The egress guard's reading of what the web engine sends it (request heads a page shapes: its
// addresses, its header values) and of what servers answer (response heads), and where a head ends
// within the guard's limit of its size. Input: the bytes of one head, read as a request and as an
// answer; and, after its first byte (which sets the limit), as what a side sent so far.
#include "fuzz_support.h"

#include "core/network/address_policy.h"
#include "core/network/guard_request.h"

#include <algorithm>

namespace {

// Lines end in CRLF, and no CR or LF stands anywhere else.
bool crlfOnly(const QByteArray& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))
            return false;
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            return false;
    }
    return true;
}

// The header lines of a head (without its first line and the empty line).
QList<QByteArray> fieldLines(const QByteArray& head)
{
    QList<QByteArray> lines = head.chopped(4).split('\n');
    lines.removeFirst();
    for (QByteArray& line : lines)
        line.chop(1);
    return lines;
}

bool hopByHopName(const QByteArray& line)
{
    const QByteArray name = line.left(line.indexOf(':')).toLower();
    return name == "connection" || name == "keep-alive" || name == "proxy-connection" || name == "proxy-authorization" || name == "proxy-authenticate";
}

void checkRequest(const QByteArray& input)
{
    using namespace qn;
    const auto request = GuardRequest::parse(input);
    if (!request) {
        FUZZ_CHECK(request.error().status == 400);
        return;
    }
    FUZZ_CHECK(input.endsWith("\r\n\r\n") && crlfOnly(input));
    FUZZ_CHECK(!request->method.isEmpty() && !request->method.contains(' '));
    FUZZ_CHECK(request->target.isValid() && !request->target.host().isEmpty() && request->target.userInfo().isEmpty());
    if (request->tunnel) {
        FUZZ_CHECK(request->method == "CONNECT");
        FUZZ_CHECK(request->target.scheme() == QLatin1String("https"));
        FUZZ_CHECK(request->target.port() >= 1 && request->target.port() <= 65535);
        FUZZ_CHECK(request->target.path().isEmpty() && !request->target.hasQuery() && !request->target.hasFragment());
        FUZZ_CHECK(request->upstreamHead.isEmpty());
    } else {
        const QByteArray& head = request->upstreamHead;
        FUZZ_CHECK(request->target.scheme() == QLatin1String("http") && !request->target.hasFragment());
        FUZZ_CHECK(head.startsWith(QByteArray(request->method + " /")));
        FUZZ_CHECK(head.endsWith("\r\nConnection: close\r\n\r\n") && head.indexOf("\r\n\r\n") == head.size() - 4 && crlfOnly(head));
        const QList<QByteArray> lines = fieldLines(head);
        for (qsizetype i = 0; i + 1 < lines.size(); ++i)
            FUZZ_CHECK_MSG(!hopByHopName(lines[i]), QString::fromLatin1(lines[i]));
        FUZZ_CHECK(head.size() <= input.size() + 64);
    }
    // What the guard does next with the address: the policy's checks.
    const AddressPolicy policy;
    (void)policy.check(request->target, AddressPolicy::Use::subresource);
    (void)AddressPolicy::canonicalHost(request->target);
}

void checkAnswer(const QByteArray& input)
{
    using namespace qn;
    qsizetype consumed = -1;
    const auto answer = GuardResponse::parse(input, "GET", &consumed);
    const qsizetype end = input.indexOf("\r\n\r\n");
    FUZZ_CHECK(answer.has_value() == (end >= 0));
    if (!answer)
        return;
    FUZZ_CHECK(consumed == end + 4);
    if (!*answer) {
        FUZZ_CHECK(answer->error().status == 502);
        return;
    }
    const GuardResponse& head = **answer;
    FUZZ_CHECK(head.status >= 100 && head.status <= 999);
    FUZZ_CHECK(head.bodyLength >= -1);
    FUZZ_CHECK(head.interim == (head.status < 200 && head.status != 101));
    FUZZ_CHECK(head.head.endsWith("\r\n\r\n") && head.head.indexOf("\r\n\r\n") == head.head.size() - 4 && crlfOnly(head.head));
    FUZZ_CHECK(head.head.startsWith(input.left(12)));
    const QList<QByteArray> lines = fieldLines(head.head);
    const qsizetype own = head.interim ? 0 : 2; // "Connection: close" and "Proxy-Connection: close", last
    for (qsizetype i = 0; i < lines.size() - own; ++i)
        FUZZ_CHECK_MSG(!hopByHopName(lines[i]), QString::fromLatin1(lines[i]));
    if (!head.interim)
        FUZZ_CHECK(head.head.endsWith("\r\nConnection: close\r\nProxy-Connection: close\r\n\r\n"));
}

// Where the head ends, within a limit of 0 to 1020 bytes, in the whole and in the pieces a socket
// hands over: nothing is decided before its time, and what is decided stays so.
void checkHeadEnd(const QByteArray& input)
{
    using namespace qn;
    using State = HeadEnd::State;
    if (input.isEmpty())
        return;
    const qsizetype most = static_cast<unsigned char>(input[0]) * 4;
    const QByteArrayView data = QByteArrayView(input).sliced(1);
    const qsizetype first = data.indexOf("\r\n\r\n");
    const HeadEnd whole = HeadEnd::in(data, most);
    switch (whole.state) {
    case State::complete:
        FUZZ_CHECK(first >= 0 && whole.size == first + 4 && whole.size <= most);
        break;
    case State::tooLarge:
        FUZZ_CHECK((first < 0 || first + 4 > most) && data.size() >= most && whole.size == 0);
        break;
    case State::incomplete:
        FUZZ_CHECK(first < 0 && data.size() < most && whole.size == 0);
        break;
    }
    const qsizetype step = std::max<qsizetype>(1, data.size() / 64);
    for (qsizetype n = 0; n <= data.size(); n += step) {
        const HeadEnd part = HeadEnd::in(data.first(n), most);
        if (part.state != State::incomplete) {
            FUZZ_CHECK_MSG(part.state == whole.state && part.size == whole.size, QStringLiteral("decided after %1 bytes").arg(n));
            break;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = qn::fuzz::bytes(data, size);
    checkRequest(input);
    checkAnswer(input);
    checkHeadEnd(input);
    return 0;
}
