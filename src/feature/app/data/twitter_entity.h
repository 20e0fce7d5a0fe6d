#pragma once

#include <QString>

#include <nlohmann/json.hpp>

namespace qn {

// The linked X account. Holds the user's OAuth tokens: never log it.
struct TwitterEntity {
    QString authToken;
    QString authTokenSecret;
    qint64 userId = 0;
    QString userName;
    QString screenName;
    QString thumbnail;

    // Two records are the same account session when their tokens are equal.
    bool operator==(const TwitterEntity& other) const
    {
        return authToken == other.authToken && authTokenSecret == other.authTokenSecret;
    }

    // {"authToken","authTokenSecret","userId","userName","screenName","thumbnail"}, in this order.
    [[nodiscard]] nlohmann::ordered_json toJson() const;
    // Every text key must be a text; "userId" any number (truncated). Throws ResponseShapeError (a std::invalid_argument) otherwise.
    [[nodiscard]] static TwitterEntity fromJson(const nlohmann::ordered_json& json);
};

} // namespace qn
