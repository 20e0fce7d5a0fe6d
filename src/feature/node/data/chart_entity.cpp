#include "feature/node/data/chart_entity.h"

#include "core/network/json_reader.h"

namespace qn {

ChartEntity ChartEntity::fromJson(const nlohmann::ordered_json& j)
{
    json::requireObject(j, "a chart element");
    return {json::text(j, "date"), json::number(j, "jobRewards"), json::number(j, "uptimeRewards"), json::number(j, "totalRewards")};
}

nlohmann::ordered_json ChartEntity::toJson() const
{
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["date"] = date.toStdString();
    j["jobRewards"] = jobRewards;
    j["uptimeRewards"] = uptimeRewards;
    j["totalRewards"] = totalRewards;
    return j;
}

} // namespace qn
