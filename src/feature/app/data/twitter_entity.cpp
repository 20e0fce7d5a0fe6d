#include "feature/app/data/twitter_entity.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace qn {

namespace {

QString requireText(const nlohmann::ordered_json& json, const char* key)
{
    const auto it = json.find(key);
    if (it == json.end() || !it->is_string())
        throw std::invalid_argument(std::string("TwitterEntity: \"") + key + "\" is missing or not a text");
    return QString::fromStdString(it->get<std::string>());
}

qint64 requireInteger(const nlohmann::ordered_json& json, const char* key)
{
    const auto it = json.find(key);
    if (it == json.end() || !it->is_number())
        throw std::invalid_argument(std::string("TwitterEntity: \"") + key + "\" is missing or not a number");
    if (it->is_number_integer())
        return it->is_number_unsigned() ? static_cast<qint64>(it->get<std::uint64_t>()) : it->get<std::int64_t>();
    const double value = std::trunc(it->get<double>());
    // The range of a 64-bit integer; anything outside it (or NaN) cannot be an account id.
    if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0))
        throw std::invalid_argument(std::string("TwitterEntity: \"") + key + "\" is out of range");
    return static_cast<qint64>(value);
}

} // namespace

nlohmann::ordered_json TwitterEntity::toJson() const
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["authToken"] = authToken.toStdString();
    json["authTokenSecret"] = authTokenSecret.toStdString();
    json["userId"] = userId;
    json["userName"] = userName.toStdString();
    json["screenName"] = screenName.toStdString();
    json["thumbnail"] = thumbnail.toStdString();
    return json;
}

TwitterEntity TwitterEntity::fromJson(const nlohmann::ordered_json& json)
{
    if (!json.is_object())
        throw std::invalid_argument("TwitterEntity: not a JSON object");
    TwitterEntity e;
    e.authToken = requireText(json, "authToken");
    e.authTokenSecret = requireText(json, "authTokenSecret");
    e.userId = requireInteger(json, "userId");
    e.userName = requireText(json, "userName");
    e.screenName = requireText(json, "screenName");
    e.thumbnail = requireText(json, "thumbnail");
    return e;
}

} // namespace qn
