#include "feature/node/data/user_data_entity.h"

#include "core/network/json_reader.h"

namespace qn {

double UserDataEntity::_stringToDouble(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? value : 0.0;
}

UserDataEntity UserDataEntity::fromJson(const nlohmann::ordered_json& j)
{
    json::requireObject(j, "user data");
    UserDataEntity e;
    e.userPrincipalId = json::text(j, "user_principal_id");
    e.balance = _stringToDouble(json::text(j, "balance"));
    e.todaysEarnings = _stringToDouble(json::text(j, "todaysEarnings"));
    e.referralCode = json::text(j, "referralCode");
    e.totalReferral = json::optionalText(j, "totalReferral").value_or(QStringLiteral("0"));
    e.totalUptime = json::optionalText(j, "totalUptime").value_or(QStringLiteral("00:00:00"));
    e.todayUptime = json::optionalText(j, "todayUptime").value_or(QStringLiteral("00:00:00"));
    return e;
}

nlohmann::ordered_json UserDataEntity::toJson() const
{
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["user_principal_id"] = userPrincipalId.toStdString();
    j["balance"] = QString::number(balance).toStdString();
    j["todaysEarnings"] = QString::number(todaysEarnings).toStdString();
    j["referralCode"] = referralCode.toStdString();
    j["totalReferral"] = totalReferral.toStdString();
    j["totalUptime"] = totalUptime.toStdString();
    j["todayUptime"] = todayUptime.toStdString();
    return j;
}

UserDataEntity UserDataEntity::copyWith(std::optional<QString> today, std::optional<QString> total) const
{
    UserDataEntity copy = *this;
    if (today)
        copy.todayUptime = *today;
    if (total)
        copy.totalUptime = *total;
    return copy;
}

} // namespace qn
