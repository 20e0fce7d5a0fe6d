/*
 * Sends the two referral requests through a shared network client and reduces each JSON reply to
 * the one value the caller needs; exceptions are left to the caller.
 */
#include "feature/app/data/app_data_source.h"

#include "core/network/json_reader.h"
#include "core/network/network.h"

namespace qn {

AppDataSource::AppDataSource(Network& network)
    : m_network(network)
{
}

QCoro::Task<bool> AppDataSource::referralStatus()
{
    const HttpResponse response = co_await m_network.get(QStringLiteral("/referral/status"));
    co_return json::boolean(json::object(response.data, "data"), "registered");
}

// Taking the code by value lets the coroutine own it across the wait.
QCoro::Task<QString> AppDataSource::submitReferral(QString code)
{
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["referral_code"] = code.toStdString();
    const HttpResponse response = co_await m_network.post(QStringLiteral("/referral/register"), std::move(body));
    co_return json::text(response.data, "message");
}

} // namespace qn
