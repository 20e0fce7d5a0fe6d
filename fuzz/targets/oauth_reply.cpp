// X's OAuth 1.0a token replies: a "/oauth/request_token" or "/oauth/access_token" body as the network
// layer decodes it, then TwitterService::tokenReply and the fields getTwitterAccessToken reads; and the
// same decoded body as a stored X session record (TwitterEntity::fromJson).
// Input: one byte choosing the content type the server declares (0: form-encoded, 1: plain text,
// 2: JSON, anything else: none), then the body.
#include "fuzz_support.h"

#include "core/network/json_reader.h"
#include "core/network/network.h"
#include "feature/app/data/twitter_entity.h"
#include "feature/app/data/twitter_service.h"

#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace qn;
    if (size == 0)
        return 0;
    static const QByteArray kTypes[] = {"application/x-www-form-urlencoded", "text/plain; charset=utf-8", "application/json", ""};
    const QByteArray& type = kTypes[data[0] < 3 ? data[0] : 3];
    HttpResponse response;
    response.statusCode = 200;
    response.bytes = fuzz::bytes(data + 1, size - 1);
    response.data = Network::decodeBody(response.bytes, type);

    try {
        const QMap<QString, QString> reply = TwitterService::tokenReply(response);
        bool ok = false;
        const qint64 userId = reply.value(QStringLiteral("user_id"), QStringLiteral("0")).toLongLong(&ok);
        (void)userId;
        // Every field of the reply comes from one "key=value" part of the body.
        const QString body = QString::fromStdString(response.data.get<std::string>());
        FUZZ_CHECK(reply.size() <= body.count(QLatin1Char('&')) + 1);
        if (body.isEmpty())
            FUZZ_CHECK(reply.isEmpty());
    } catch (const std::invalid_argument&) {
        FUZZ_CHECK(!response.data.is_string()); // the one refusal: a body that is not text
    }

    try {
        const TwitterEntity session = TwitterEntity::fromJson(response.data);
        const nlohmann::ordered_json stored = session.toJson();
        FUZZ_CHECK(TwitterEntity::fromJson(stored).toJson() == stored);
    } catch (const ResponseShapeError&) {
    }
    return 0;
}
