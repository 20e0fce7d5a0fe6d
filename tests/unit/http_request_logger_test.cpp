/*
 * Pins the exact text that the request logger produces for requests, responses and failures. The
 * functions under test return strings, so nothing has to be written or read back. makeGet supplies
 * the common request and kSentHeaders the header block expected from it; each test then changes
 * the body, status or response and compares the result, line feeds included. A change to the log
 * format therefore has to be made in these strings too.
 */
#include "core/diagnostics/http_request_logger.h"

#include <gtest/gtest.h>

namespace qn {
namespace {

// The authorization and principal headers carry the same value on purpose: the expected text hides
// the first and shows the second, so masking must go by header name and not by value.
HttpRequest makeGet()
{
    HttpRequest r;
    r.method = "GET";
    r.url = QUrl(QStringLiteral("http://127.0.0.1:18080/api/node/user/data?principal_id=abc"));
    r.setHeader(QStringLiteral("user-agent"), QStringLiteral("quenlo-http/4.0.6"));
    r.setHeader(QStringLiteral("Authorization"), QStringLiteral("2vxsx-fae"));
    r.setHeader(QStringLiteral("x-user-principal-id"), QStringLiteral("2vxsx-fae"));
    return r;
}

// Headers keep the order in which makeGet sets them, and each line ends with a feed, so the body
// text can follow directly.
const QString kSentHeaders = QStringLiteral("user-agent: quenlo-http/4.0.6\nAuthorization: ********\nx-user-principal-id: 2vxsx-fae\n");

TEST(HttpRequestLoggerTest, RequestWithoutBodyWritesNull)
{
    EXPECT_EQ(HttpRequestLogger::requestText(makeGet()),
              QStringLiteral("REQUEST: GET http://127.0.0.1:18080/api/node/user/data?principal_id=abc\n") + kSentHeaders
                  + QStringLiteral("null\n\n\n"));
}

TEST(HttpRequestLoggerTest, ResponseWritesRequestThenStatusAndBody)
{
    HttpResponse response;
    response.request = makeGet();
    response.request.method = "POST";
    // ordered_json keeps keys in insertion order, which the comparison with a fixed string relies
    // on.
    response.request.body = nlohmann::ordered_json{{"referral_code", "ABC"}};
    response.statusCode = 200;
    response.data = nlohmann::ordered_json{{"success", true}, {"message", "ok"}};
    EXPECT_EQ(HttpRequestLogger::responseText(response),
              QStringLiteral("RESPONSE: POST http://127.0.0.1:18080/api/node/user/data?principal_id=abc [200]\n") + kSentHeaders
                  + QStringLiteral("{\"referral_code\":\"ABC\"}\n\n\nRESPONSE: 200\n\n{\"success\":true,\"message\":\"ok\"}\n\n\n"));
}

TEST(HttpRequestLoggerTest, RawByteBodyIsWrittenAsItsSize)
{
    HttpResponse response;
    response.request = makeGet();
    // With raw bytes the log gets a size line in place of the content: 2048 bytes here give
    // "[Binary data, 2048 bytes]".
    response.request.rawBytes = true;
    response.statusCode = 200;
    response.bytes = QByteArray(2048, '\x7f');
    EXPECT_TRUE(HttpRequestLogger::responseText(response).endsWith(QStringLiteral("RESPONSE: 200\n\nResponse data: [Binary data, 2048 bytes]\n\n\n")));
}

TEST(HttpRequestLoggerTest, FailureWithAndWithoutResponse)
{
    // Without a response both the status in brackets and the ERROR line read null. The failure's
    // own message, "Connection refused", doesn't appear in the text.
    const HttpFailure refused(HttpFailureKind::connectionError, makeGet(), QStringLiteral("Connection refused"));
    EXPECT_EQ(HttpRequestLogger::errorText(refused),
              QStringLiteral("RESPONSE: GET http://127.0.0.1:18080/api/node/user/data?principal_id=abc [null]\n") + kSentHeaders
                  + QStringLiteral("null\n\n\nERROR: null\n\n"));

    HttpResponse notFound;
    notFound.request = makeGet();
    notFound.statusCode = 404;
    // Response headers may hold several values for a name. They are written in brackets and joined
    // by a comma, so the two cookies become "[a=1, b=2]".
    notFound.headers = {{QStringLiteral("content-type"), {QStringLiteral("application/json")}},
                        {QStringLiteral("set-cookie"), {QStringLiteral("a=1"), QStringLiteral("b=2")}}};
    notFound.data = nlohmann::ordered_json{{"message", "User not found"}};
    const HttpFailure failure(HttpFailureKind::badResponse, makeGet(), QStringLiteral("404"), notFound);
    // The request part comes first, with null for its missing body, then the status, the response
    // headers and the response data.
    EXPECT_EQ(HttpRequestLogger::errorText(failure),
              QStringLiteral("RESPONSE: GET http://127.0.0.1:18080/api/node/user/data?principal_id=abc [404]\n") + kSentHeaders
                  + QStringLiteral("null\n\n\nERROR: 404\n\ncontent-type: [application/json]\nset-cookie: [a=1, b=2]\n"
                                   "{\"message\":\"User not found\"}\n"));
}

TEST(HttpRequestLoggerTest, HeaderListsJoinLinesWithoutATrailingFeed)
{
    // An empty list gives an empty text, not a lone line feed.
    EXPECT_EQ(HttpRequestLogger::stringifyHeaders(std::vector<std::pair<QString, QString>>{}), QString());
    // The name is in lower case here and capitalised in makeGet; both are masked.
    EXPECT_EQ(HttpRequestLogger::stringifyHeaders(std::vector<std::pair<QString, QString>>{{QStringLiteral("a"), QStringLiteral("1")},
                                                                                            {QStringLiteral("authorization"), QStringLiteral("x")}}),
              QStringLiteral("a: 1\nauthorization: ********"));
}

} // namespace
} // namespace qn
