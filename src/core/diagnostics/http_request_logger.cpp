/*
 * Turns HTTP requests, responses and failures into plain log text: requests and responses go to
 * the trace log, failures to the error log. The three hooks at the end check the level and pass on
 * what the text builders above them compose from shared header, body and masking helpers. Response
 * and failure texts repeat the request's method, URL, headers and body, so an entry can be read
 * without the one before it.
 */
#include "core/diagnostics/http_request_logger.h"

#include "core/log/log.h"
#include "core/network/network.h"

#include <QRegularExpression>

namespace qn {

namespace {

// Every HTTP client logs its calls through one of these, whole (set as the library loads).
const bool kRequestLoggerSet = [] {
    // Registers a factory, not a logger, so each call of it gives a separate instance; the bool
    // exists only to run this initializer.
    Network::setRequestLogger([] { return std::make_unique<HttpRequestLogger>(HttpLogLevel::body); });
    return true;
}();

const QString kMaskText = QString::fromLatin1(HttpRequestLogger::kMask);

// HTTP header names ignore case, so "Authorization" and "AUTHORIZATION" must both match.
bool isAuthorization(const QString& name) { return name.compare(QStringLiteral("authorization"), Qt::CaseInsensitive) == 0; }

// The X token endpoints answer with the user's tokens.
bool carriesTokens(const QUrl& url)
{
    // Only the end of the path counts; the host and query play no part.
    const QString path = url.path();
    return path.endsWith(QStringLiteral("/oauth/request_token")) || path.endsWith(QStringLiteral("/oauth/access_token"));
}

QString maskTokenPairs(QString text)
{
    // The name must start the text or follow "&" or "?", and its value runs to the next "&": in
    // "oauth_token=ab&oauth_token_secret=cd&user_id=7" both token values are masked and
    // "user_id=7" stays.
    static const QRegularExpression pair(QStringLiteral("(^|&|\\?)(oauth_token|oauth_token_secret)=([^&]*)"));
    return text.replace(pair, QStringLiteral("\\1\\2=") + kMaskText);
}

nlohmann::ordered_json maskedBody(const nlohmann::ordered_json& body, const QUrl& url)
{
    if (!carriesTokens(url))
        return body;
    if (body.is_string())
        return maskTokenPairs(QString::fromStdString(body.get<std::string>())).toStdString();
    if (body.is_object()) {
        // Masks a copy, since the response itself must keep its real tokens. The check for each
        // key matters because assigning through [] would add a missing one.
        nlohmann::ordered_json copy = body;
        for (const char* key : {"oauth_token", "oauth_token_secret"})
            if (copy.contains(key))
                copy[key] = kMaskText.toStdString();
        return copy;
    }
    return body;
}

// A body as JSON, then `after`; when the encoding fails, its plain text form without `after`.
QString asJson(const std::optional<nlohmann::ordered_json>& body, const QString& after)
{
    if (!body)
        return QStringLiteral("null") + after;
    // dump() throws on a string that is not valid UTF-8; the second dump puts replacement
    // characters there instead.
    try {
        return QString::fromStdString(body->dump()) + after;
    } catch (const nlohmann::json::exception&) {
        return QString::fromStdString(body->dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    }
}

QString binaryLine(const HttpResponse& response)
{
    return QStringLiteral("Response data: [Binary data, %1 bytes]").arg(response.bytes.size());
}

} // namespace

QString HttpRequestLogger::stringifyHeaders(const std::vector<std::pair<QString, QString>>& headers)
{
    QStringList lines;
    for (const auto& [name, value] : headers)
        lines << name + QStringLiteral(": ") + (isAuthorization(name) ? kMaskText : value);
    return lines.join(QLatin1Char('\n'));
}

// Here a name can have several values, shown as one bracketed list: "a" and "b" become "name: [a,
// b]".
QString HttpRequestLogger::stringifyHeaders(const std::vector<std::pair<QString, QStringList>>& headers)
{
    QStringList lines;
    for (const auto& [name, values] : headers) {
        const QString list = isAuthorization(name) ? kMaskText : values.join(QStringLiteral(", "));
        lines << name + QStringLiteral(": [") + list + QLatin1Char(']');
    }
    return lines.join(QLatin1Char('\n'));
}

QString HttpRequestLogger::requestText(const HttpRequest& request)
{
    return QStringLiteral("REQUEST: ") + QString::fromLatin1(request.method) + QLatin1Char(' ') + request.url.toString() + QLatin1Char('\n')
        + stringifyHeaders(request.headers) + QLatin1Char('\n') + asJson(request.body, QStringLiteral("\n\n\n"));
}

QString HttpRequestLogger::responseText(const HttpResponse& response)
{
    const HttpRequest& request = response.request;
    QString text = QStringLiteral("RESPONSE: ") + QString::fromLatin1(request.method) + QLatin1Char(' ') + request.url.toString()
        + QStringLiteral(" [") + QString::number(response.statusCode) + QStringLiteral("]\n") + stringifyHeaders(request.headers)
        + QLatin1Char('\n') + asJson(request.body, QStringLiteral("\n\n\n")) + QStringLiteral("RESPONSE: ")
        + QString::number(response.statusCode) + QStringLiteral("\n\n");
    // A request for raw bytes logs only their count, never the content.
    if (request.rawBytes)
        return text + binaryLine(response) + QStringLiteral("\n\n\n");
    return text + asJson(maskedBody(response.data, request.url), QStringLiteral("\n\n\n"));
}

QString HttpRequestLogger::errorText(const HttpFailure& failure)
{
    const HttpRequest& request = failure.request();
    const auto& response = failure.response();
    // A failure may come without a response; its status then reads "null" and the text ends after
    // the "ERROR: null" line.
    const QString status = response ? QString::number(response->statusCode) : QStringLiteral("null");
    QString text = QStringLiteral("RESPONSE: ") + QString::fromLatin1(request.method) + QLatin1Char(' ') + request.url.toString()
        + QStringLiteral(" [") + status + QStringLiteral("]\n") + stringifyHeaders(request.headers) + QLatin1Char('\n')
        + asJson(request.body, QStringLiteral("\n\n\n")) + QStringLiteral("ERROR: ") + status + QStringLiteral("\n\n");
    if (response) {
        text += stringifyHeaders(response->headers) + QLatin1Char('\n');
        // With raw bytes requested but none received, the decoded data is tried instead; null data
        // adds nothing.
        if (request.rawBytes && !response->bytes.isEmpty())
            text += binaryLine(*response) + QLatin1Char('\n');
        else if (!response->data.is_null())
            text += asJson(maskedBody(response->data, request.url), QStringLiteral("\n"));
    }
    return text;
}

QCoro::Task<> HttpRequestLogger::onRequest(HttpRequest& request)
{
    // Any level other than none logs the full text.
    if (m_level != HttpLogLevel::none)
        Log::trace(requestText(request));
    co_return;
}

QCoro::Task<> HttpRequestLogger::onResponse(HttpResponse& response)
{
    if (m_level != HttpLogLevel::none)
        Log::trace(responseText(response));
    co_return;
}

QCoro::Task<> HttpRequestLogger::onError(HttpFailure& failure)
{
    // The failure is only read here, not changed.
    if (m_level != HttpLogLevel::none)
        Log::error(errorText(failure));
    co_return;
}

} // namespace qn
