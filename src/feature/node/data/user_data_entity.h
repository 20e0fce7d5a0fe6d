#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace qn {

// The signed-in user's figures from the backend.
struct UserDataEntity {
    QString userPrincipalId;
    double balance = 0;
    double todaysEarnings = 0;
    QString referralCode;
    QString totalReferral = QStringLiteral("0");
    QString totalUptime = QStringLiteral("00:00:00");
    QString todayUptime = QStringLiteral("00:00:00");

    bool operator==(const UserDataEntity&) const = default;

    // Reads the object at "data" of "/node/user/data". Throws ResponseShapeError.
    [[nodiscard]] static UserDataEntity fromJson(const nlohmann::ordered_json& json);
    [[nodiscard]] nlohmann::ordered_json toJson() const;
    // A copy with the given uptimes; an absent value keeps the current one.
    [[nodiscard]] UserDataEntity copyWith(std::optional<QString> todayUptime, std::optional<QString> totalUptime) const;

    // A text holding a number; anything that does not parse is 0.0.
    [[nodiscard]] static double _stringToDouble(const QString& text);
};

} // namespace qn
