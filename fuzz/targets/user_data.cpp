// The REST reader of the user's figures: a "/node/user/data" or "/node/user/uptime" body as the
// network layer decodes it, then read as HomeRemoteDataSource::getUserData reads the two.
// Input: the response body (served as application/json).
#include "fuzz_support.h"

#include "core/network/json_reader.h"
#include "core/network/network.h"
#include "feature/node/data/user_data_entity.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace qn;
    const nlohmann::ordered_json body = Network::decodeBody(fuzz::bytes(data, size), "application/json; charset=utf-8");
    std::optional<UserDataEntity> entity;
    try {
        entity = UserDataEntity::fromJson(json::object(body, "data"));
    } catch (const ResponseShapeError&) {
    }
    try {
        const auto& uptime = json::object(body, "data");
        const std::optional<QString> today = json::optionalText(uptime, "todayUptime");
        const std::optional<QString> total = json::optionalText(uptime, "totalUptime");
        const UserDataEntity updated = entity.value_or(UserDataEntity{}).copyWith(today, total);
        FUZZ_CHECK(updated.todayUptime == today.value_or(entity.value_or(UserDataEntity{}).todayUptime));
        FUZZ_CHECK(updated.totalUptime == total.value_or(entity.value_or(UserDataEntity{}).totalUptime));
    } catch (const ResponseShapeError&) {
    }
    if (entity) {
        // What the app keeps of the record reads back as the same record's texts.
        const UserDataEntity again = UserDataEntity::fromJson(entity->toJson());
        FUZZ_CHECK(again.userPrincipalId == entity->userPrincipalId);
        FUZZ_CHECK(again.referralCode == entity->referralCode);
        FUZZ_CHECK(again.totalReferral == entity->totalReferral);
    }
    return 0;
}
