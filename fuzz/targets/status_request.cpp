// The status socket: what a peer writes to a running node (one request line), as the node reads it
// from the bytes that have arrived so far and answers it; and an answer line as the status, health
// and drain commands read it. Input: the bytes on the socket, read as a request and as an answer.
#include "fuzz_support.h"

#include "core/supervision/status_socket.h"
#include "node_commands.h"

#include <algorithm>
#include <stdexcept>

namespace {

using Json = qn::StatusServer::Json;
using Request = qn::StatusSocket::Request;

bool isKnown(const QString& name)
{
    for (const char* known : qn::StatusServer::kRequests)
        if (name == QLatin1String(known))
            return true;
    return false;
}

void checkRequest(const QByteArray& input)
{
    using namespace qn;
    const Request whole = StatusSocket::readRequest(input);
    const qsizetype end = input.indexOf('\n');
    // The node looks at no more than a request's room and a byte.
    const Request peeked = StatusSocket::readRequest(input.left(StatusSocket::kMaxRequest + 1));
    FUZZ_CHECK(peeked.state == whole.state && peeked.name == whole.name);
    switch (whole.state) {
    case Request::State::incomplete:
        FUZZ_CHECK(end < 0 && input.size() <= StatusSocket::kMaxRequest);
        return;
    case Request::State::tooLong:
        FUZZ_CHECK(!input.left(StatusSocket::kMaxRequest + 1).contains('\n'));
        FUZZ_CHECK(input.size() > StatusSocket::kMaxRequest);
        return;
    case Request::State::complete:
        break;
    }
    FUZZ_CHECK(end >= 0 && end <= StatusSocket::kMaxRequest);
    FUZZ_CHECK(!whole.name.contains(QLatin1Char('\n')) && whole.name == whole.name.trimmed());

    // However the line arrives, the node decides once, when its end has come, and the same way.
    for (qsizetype cut = 0; cut <= end; ++cut) {
        const Request part = StatusSocket::readRequest(input.left(cut));
        FUZZ_CHECK_MSG(part.state == Request::State::incomplete, QString::number(cut));
    }
    const Request exact = StatusSocket::readRequest(input.left(end + 1));
    FUZZ_CHECK(exact.state == Request::State::complete && exact.name == whole.name);

    // The answer: the handler is asked for a request it knows only; an answer is one JSON object
    // on one line, and a handler's error (whatever bytes its message holds) is the answer's error.
    QStringList asked;
    // What the handler's error says: the bytes after the line, whatever they are.
    const QByteArray reason = input.mid(end + 1);
    const StatusServer::Handler handler = [&](const QString& request) -> Json {
        asked << request;
        if (request == QLatin1String("drain"))
            throw std::runtime_error(reason.toStdString());
        return Json{{"status", "On"}, {"request", request.toStdString()}};
    };
    const QByteArray line = StatusServer::answer(whole.name, handler);
    FUZZ_CHECK(line.endsWith('\n') && line.indexOf('\n') == line.size() - 1);
    FUZZ_CHECK(asked == (isKnown(whole.name) ? QStringList{whole.name} : QStringList{}));
    const auto read = StatusSocket::readAnswer(line);
    FUZZ_CHECK_MSG(read.has_value(), QString::fromUtf8(line));
    if (whole.name == QLatin1String("status"))
        FUZZ_CHECK((*read)["request"] == "status" && !read->contains("error"));
    else
        FUZZ_CHECK(read->contains("error") && (*read)["error"].is_string());
}

void checkAnswer(const QByteArray& input)
{
    using namespace qn;
    const auto status = StatusSocket::readAnswer(input);
    if (!input.contains('\n')) {
        FUZZ_CHECK(!status.has_value());
        return;
    }
    if (!status)
        return;
    FUZZ_CHECK(status->is_object());
    // What the commands print of any status: its eight lines, and "ready" only for a true flag.
    const std::string text = describeStatus(*status);
    FUZZ_CHECK(std::count(text.begin(), text.end(), '\n') >= 8);
    const auto ready = status->find("ready");
    FUZZ_CHECK(statusIsReady(*status) == (ready != status->end() && *ready == true));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = qn::fuzz::bytes(data, size);
    checkRequest(input);
    checkAnswer(input);
    return 0;
}
