#pragma once

#include "integration/envelope.h"
#include "integration/principal.h"

#include <QByteArray>
#include <QCoroTask>
#include <QUrl>

#include <chrono>
#include <memory>
#include <stdexcept>

class QNetworkAccessManager;

namespace qn {

// An update call that did not give a certified reply: refused by the gateway, rejected by the
// canister, expired while waiting, or answered with a certificate that does not hold.
class AgentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Talks to the Internet Computer's HTTPS interface (v2) for one identity: signs each request,
// submits update calls and polls their status until a certified reply arrives.
class HttpAgent {
public:
    // How long a request stays valid after it is signed.
    static constexpr std::chrono::minutes kIngressExpiry{4};
    // Limit on one HTTP exchange with the gateway.
    static constexpr std::chrono::seconds kExchangeTimeout{30};
    // Polling back-off: the first wait, growing by half each time up to the ceiling.
    static constexpr std::chrono::milliseconds kFirstPollDelay{250};
    static constexpr std::chrono::milliseconds kMaxPollDelay{4000};

    // `host`: the gateway's origin; `rootKeyDer`: the key every certificate must chain up to.
    HttpAgent(QUrl host, Signer signer, QByteArray rootKeyDer);
    ~HttpAgent();
    HttpAgent(const HttpAgent&) = delete;
    HttpAgent& operator=(const HttpAgent&) = delete;

    // Submits `method` of `canister` with the Candid argument `arg` and returns the reply's Candid
    // bytes. Throws AgentError.
    [[nodiscard]] QCoro::Task<QByteArray> update(Principal canister, QString method, QByteArray arg);

    // Whether certificates must be recent (within five minutes of the installed clock). On by default.
    void setCheckFreshness(bool check) { m_checkFreshness = check; }

    [[nodiscard]] const Signer& signer() const { return m_signer; }
    [[nodiscard]] Principal principal() const { return m_signer.sender(); }
    [[nodiscard]] const QUrl& host() const { return m_host; }

private:
    struct Answer {
        int status = 0;
        QByteArray body;
    };

    [[nodiscard]] QCoro::Task<Answer> post(QString path, QByteArray cbor);
    // One POST; keeps the network manager alive by itself, since a timed-out exchange goes on
    // after its agent may be gone.
    [[nodiscard]] static QCoro::Task<Answer> exchange(std::shared_ptr<QNetworkAccessManager> http, QUrl url, QByteArray cbor);
    [[nodiscard]] QCoro::Task<std::optional<QByteArray>> pollOnce(const Principal& canister, const QByteArray& requestId);
    [[nodiscard]] quint64 ingressExpiryNs() const;

    QUrl m_host;
    Signer m_signer;
    QByteArray m_rootKey;
    bool m_checkFreshness = true;
    std::shared_ptr<QNetworkAccessManager> m_http;
};

} // namespace qn
