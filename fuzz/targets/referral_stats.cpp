// The REST reader of the referral figures: a "/referral/stats" body as the network layer decodes it,
// read as ReferralDataSource reads it ("data", every key optional). Input: the response body (served
// as application/json).
#include "fuzz_support.h"

#include "core/network/json_reader.h"
#include "core/network/network.h"
#include "feature/referral/data/referral_stats_entity.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace qn;
    const nlohmann::ordered_json body = Network::decodeBody(fuzz::bytes(data, size), "application/json");
    try {
        const ReferralStatsEntity stats = ReferralStatsEntity::fromJson(json::object(body, "data"));
        FUZZ_CHECK(ReferralStatsEntity::fromJson(stats.toJson()) == stats);
    } catch (const ResponseShapeError&) {
    }
    return 0;
}
