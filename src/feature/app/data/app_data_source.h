#pragma once

#include <QCoroTask>
#include <QString>

namespace qn {

class Network;

// The session flow's REST calls: referral status and registration.
class AppDataSource {
public:
    explicit AppDataSource(Network& network);

    // "data" → "registered" of GET "/referral/status".
    [[nodiscard]] QCoro::Task<bool> referralStatus();
    // POST "/referral/register" {"referral_code": code}; the answer's "message".
    [[nodiscard]] QCoro::Task<QString> submitReferral(QString code);

private:
    Network& m_network;
};

} // namespace qn
