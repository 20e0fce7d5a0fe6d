#include "core/network/http_types.h"

namespace qn {

bool HttpRequest::hasHeader(const QString& name) const { return header(name).has_value(); }

std::optional<QString> HttpRequest::header(const QString& name) const
{
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return std::nullopt;
}

void HttpRequest::setHeader(const QString& name, const QString& value)
{
    for (auto& [key, current] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            current = value;
            return;
        }
    }
    headers.emplace_back(name, value);
}

namespace {

const char* kindText(HttpFailureKind kind)
{
    switch (kind) {
    case HttpFailureKind::connectionTimeout:
        return "connection timeout";
    case HttpFailureKind::receiveTimeout:
        return "receive timeout";
    case HttpFailureKind::badResponse:
        return "bad response";
    case HttpFailureKind::cancel:
        return "request cancelled";
    case HttpFailureKind::connectionError:
        return "connection error";
    case HttpFailureKind::unknown:
        return "unknown";
    }
    return "unknown";
}

} // namespace

HttpFailure::HttpFailure(HttpFailureKind kind, HttpRequest request, QString message, std::optional<HttpResponse> response)
    : m_kind(kind)
    , m_request(std::move(request))
    , m_message(std::move(message))
    , m_response(std::move(response))
    , m_text(std::string("HttpFailure [") + kindText(kind) + "]: " + m_message.toStdString())
{
}

} // namespace qn
