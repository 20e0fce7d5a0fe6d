#include "integration/http_agent.h"

#include "core/async/clock.h"
#include "core/async/timeout.h"
#include "core/network/proxy_config.h"
#include "integration/certificate.h"
#include "integration/request_id.h"

#include <QCborMap>
#include <QCborValue>
#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>

#include <algorithm>

namespace qn {

namespace {

QString rejection(quint64 code, const QString& message)
{
    return QStringLiteral("Call was rejected: reject code %1, message \"%2\"").arg(code).arg(message);
}

} // namespace

HttpAgent::HttpAgent(QUrl host, Signer signer, QByteArray rootKeyDer)
    : m_host(std::move(host))
    , m_signer(std::move(signer))
    , m_rootKey(std::move(rootKeyDer))
    , m_http(std::make_shared<QNetworkAccessManager>())
{
    m_http->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    ProxyConfig::route(*m_http);
}

HttpAgent::~HttpAgent() = default;

quint64 HttpAgent::ingressExpiryNs() const
{
    const qint64 ms = Clock::current().now().toMSecsSinceEpoch() + std::chrono::milliseconds(kIngressExpiry).count();
    // Whole seconds: the gateway accepts any time up to its limit, and a round value leaks less.
    return static_cast<quint64>(ms / 1000) * 1'000'000'000ULL;
}

QCoro::Task<HttpAgent::Answer> HttpAgent::exchange(std::shared_ptr<QNetworkAccessManager> http, QUrl url, QByteArray cbor)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/cbor"));
    QNetworkReply* reply = http->post(request, cbor);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owner(reply, [](QNetworkReply* r) { r->deleteLater(); });
    co_await qCoro(reply).waitForFinished();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw AgentError(QStringLiteral("The gateway at %1 could not be reached: %2").arg(url.toString(QUrl::RemovePath), reply->errorString()).toStdString());
    co_return Answer{status.toInt(), reply->readAll()};
}

QCoro::Task<HttpAgent::Answer> HttpAgent::post(QString path, QByteArray cbor)
{
    const std::string what = "The gateway did not answer " + path.toStdString() + " in time";
    try {
        QUrl url = m_host;
        url.setPath(path);
        co_return co_await withTimeout(exchange(m_http, url, std::move(cbor)), kExchangeTimeout, what);
    } catch (const TimeoutError& e) {
        throw AgentError(e.what());
    }
}

QCoro::Task<QByteArray> HttpAgent::update(Principal canister, QString method, QByteArray arg)
{
    QByteArray nonce(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(nonce.data()), 4);
    const quint64 expiry = ingressExpiryNs();
    const CallEnvelope call = makeCallEnvelope(m_signer, canister, method, arg, expiry, nonce);

    const QString callPath = QStringLiteral("/api/v2/canister/%1/call").arg(canister.toText());
    const Answer submitted = co_await post(callPath, call.cbor);
    if (submitted.status == 200) {
        // A rejection before the call reached consensus.
        const QCborMap body = untaggedCbor(wellFormedCbor(submitted.body).value_or(QCborValue())).toMap();
        const QString status = body.value(QStringLiteral("status")).toString();
        if (status == QLatin1String("non_replicated_rejection") || status == QLatin1String("rejected"))
            throw AgentError(rejection(static_cast<quint64>(body.value(QStringLiteral("reject_code")).toInteger()),
                                       body.value(QStringLiteral("reject_message")).toString())
                                 .toStdString());
    } else if (submitted.status != 202) {
        throw AgentError(QStringLiteral("The gateway refused the call of %1 (HTTP %2): %3")
                             .arg(method)
                             .arg(submitted.status)
                             .arg(QString::fromUtf8(submitted.body.left(500)))
                             .toStdString());
    }

    std::chrono::milliseconds delay = kFirstPollDelay;
    const qint64 deadlineMs = static_cast<qint64>(expiry / 1'000'000ULL);
    while (true) {
        const std::optional<QByteArray> reply = co_await pollOnce(canister, call.requestId);
        if (reply)
            co_return *reply;
        if (Clock::current().now().toMSecsSinceEpoch() + delay.count() > deadlineMs)
            throw AgentError(QStringLiteral("The call of %1 expired before a reply arrived").arg(method).toStdString());
        co_await Clock::current().sleep(delay);
        delay = std::min(kMaxPollDelay, delay * 3 / 2);
    }
}

QCoro::Task<std::optional<QByteArray>> HttpAgent::pollOnce(const Principal& canister, const QByteArray& requestId)
{
    const QByteArray statusLabel("request_status");
    const QList<QList<QByteArray>> paths{{statusLabel, requestId}, {QByteArray("time")}};
    const CallEnvelope read = makeReadStateEnvelope(m_signer, paths, ingressExpiryNs());
    const Answer answer = co_await post(QStringLiteral("/api/v2/canister/%1/read_state").arg(canister.toText()), read.cbor);
    if (answer.status != 200)
        throw AgentError(QStringLiteral("The gateway refused to read the request status (HTTP %1): %2")
                             .arg(answer.status)
                             .arg(QString::fromUtf8(answer.body.left(500)))
                             .toStdString());

    const QCborValue body = untaggedCbor(wellFormedCbor(answer.body).value_or(QCborValue()));
    const QCborValue certificateBytes = body.toMap().value(QStringLiteral("certificate"));
    if (!certificateBytes.isByteArray())
        throw AgentError("The read_state answer holds no certificate");
    std::optional<Certificate> certificate;
    try {
        certificate = Certificate::fromCbor(certificateBytes.toByteArray());
        std::optional<QDateTime> now;
        if (m_checkFreshness)
            now = Clock::current().now();
        certificate->verify(m_rootKey, canister, now);
    } catch (const std::exception& e) {
        throw AgentError(std::string("Invalid certificate: ") + e.what());
    }

    const auto at = [&](const char* leaf) { return certificate->lookup({statusLabel, requestId, QByteArray(leaf)}); };
    const HashTree::Lookup status = at("status");
    if (status.status != HashTree::LookupStatus::found)
        co_return std::nullopt; // not known yet
    if (status.value == "replied") {
        const HashTree::Lookup reply = at("reply");
        if (reply.status != HashTree::LookupStatus::found)
            throw AgentError("The certificate says replied but holds no reply");
        co_return reply.value;
    }
    if (status.value == "rejected") {
        const HashTree::Lookup code = at("reject_code");
        const HashTree::Lookup message = at("reject_message");
        if (code.status != HashTree::LookupStatus::found || message.status != HashTree::LookupStatus::found)
            throw AgentError("The certificate says rejected but holds no reason");
        const std::optional<quint64> rejectCode = readLeb128(code.value);
        if (!rejectCode)
            throw AgentError("certificate: malformed reject code");
        throw AgentError(rejection(*rejectCode, QString::fromUtf8(message.value)).toStdString());
    }
    if (status.value == "done")
        throw AgentError("The call is done and its reply is no longer available");
    co_return std::nullopt; // received or processing
}

} // namespace qn
