// The REST reader of the reward chart: a "/node/user/reward-history/chart" body as the network layer
// decodes it, its "data" → "chartData" rows, and the sixteen-day chart HomeRemoteDataSource builds
// from them. Input: the response body (served as application/json).
#include "fuzz_support.h"

#include "core/async/clock.h"
#include "core/network/json_reader.h"
#include "core/network/network.h"
#include "feature/node/data/home_remote_data_source.h"

#include <QSet>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace qn;
    const nlohmann::ordered_json body = Network::decodeBody(fuzz::bytes(data, size), "application/json");
    const QDateTime end = Clock::current().now();
    try {
        const auto* payload = json::optionalObject(body, "data");
        const auto* rows = payload ? json::optionalList(*payload, "chartData") : nullptr;
        if (!rows)
            return 0;
        const QList<ChartEntity> chart = HomeRemoteDataSource::buildChart(*rows, end);
        if (rows->empty()) {
            FUZZ_CHECK(chart.isEmpty());
            return 0;
        }
        // One bar per calendar day of the window, in order, each day once.
        const QStringList days = HomeRemoteDataSource::chartDays(end);
        FUZZ_CHECK(chart.size() == days.size());
        QSet<QString> seen;
        for (qsizetype i = 0; i < chart.size(); ++i) {
            FUZZ_CHECK(chart[i].date == days[i]);
            FUZZ_CHECK(!seen.contains(chart[i].date));
            seen.insert(chart[i].date);
            FUZZ_CHECK(ChartEntity::fromJson(chart[i].toJson()) == chart[i]);
        }
    } catch (const ResponseShapeError&) {
    }
    return 0;
}
