#include "feature/referral/data/referral_data_source.h"

#include "core/network/json_reader.h"
#include "core/network/network.h"

namespace qn {

ReferralDataSource::ReferralDataSource(Network& network)
    : m_network(network)
{
}

QCoro::Task<ReferralStatsEntity> ReferralDataSource::getReferralStats()
{
    const HttpResponse response = co_await m_network.get(QStringLiteral("/referral/stats"));
    co_return ReferralStatsEntity::fromJson(json::object(response.data, "data"));
}

} // namespace qn
