/*
 * Converts the X account to a JSON object and back. Both directions must use the same keys, or a
 * record already stored could no longer be read.
 */
#include "feature/app/data/twitter_entity.h"

#include "core/network/json_reader.h"

namespace qn {

nlohmann::ordered_json TwitterEntity::toJson() const
{
    // ordered_json keeps keys in the order they are set, so equal accounts give equal text.
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["authToken"] = authToken.toStdString();
    json["authTokenSecret"] = authTokenSecret.toStdString();
    json["userId"] = userId;
    json["userName"] = userName.toStdString();
    json["screenName"] = screenName.toStdString();
    json["thumbnail"] = thumbnail.toStdString();
    return json;
}

TwitterEntity TwitterEntity::fromJson(const nlohmann::ordered_json& value)
{
    // Rejects a non-object before any field is looked up.
    json::requireObject(value, "a TwitterEntity");
    TwitterEntity e;
    e.authToken = json::text(value, "authToken");
    e.authTokenSecret = json::text(value, "authTokenSecret");
    e.userId = json::truncated(value, "userId");
    e.userName = json::text(value, "userName");
    e.screenName = json::text(value, "screenName");
    e.thumbnail = json::text(value, "thumbnail");
    return e;
}

} // namespace qn
