#include "feature/node/data/reward_history.h"

#include "core/network/json_reader.h"

namespace qn {

QDateTime RewardHistoryEntity::_fromMilliSeconds(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms).toLocalTime(); }

RewardHistoryEntity RewardHistoryEntity::fromJson(const nlohmann::ordered_json& j)
{
    json::requireObject(j, "a reward");
    RewardHistoryEntity e;
    e.completeAt = _fromMilliSeconds(json::integer(j, "completeAt"));
    e.state = json::text(j, "state");
    e.amount = json::number(j, "amount");
    e.jobId = json::optionalText(j, "job_id").value_or(QStringLiteral("-"));
    e.type = json::text(j, "type");
    return e;
}

nlohmann::ordered_json RewardHistoryEntity::toJson() const
{
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["completeAt"] = completeAt.toMSecsSinceEpoch();
    j["state"] = state.toStdString();
    j["amount"] = amount;
    j["job_id"] = jobId.toStdString();
    j["type"] = type.toStdString();
    return j;
}

HistoryPagination HistoryPagination::fromJson(const nlohmann::ordered_json& j)
{
    HistoryPagination p;
    p.currentPage = json::optionalInteger(j, "currentPage").value_or(1);
    p.totalPages = json::optionalInteger(j, "totalPages").value_or(1);
    p.itemsPerPage = json::optionalInteger(j, "itemsPerPage").value_or(0);
    // Accepted when of their type, not kept.
    (void)json::optionalInteger(j, "totalItems");
    (void)json::optionalBoolean(j, "hasNextPage");
    (void)json::optionalBoolean(j, "hasPrevPage");
    return p;
}

RewardResponse RewardResponse::fromJson(const nlohmann::ordered_json& body)
{
    json::requireObject(body, "the reward history");
    RewardResponse r;
    const auto* data = json::optionalObject(body, "data");
    if (!data)
        return r;
    if (const auto* rewards = json::optionalList(*data, "rewards"))
        for (const auto& element : *rewards)
            r.rewards.append(RewardHistoryEntity::fromJson(element));
    if (const auto* pagination = json::optionalObject(*data, "pagination"))
        r.pagination = HistoryPagination::fromJson(*pagination);
    return r;
}

} // namespace qn
