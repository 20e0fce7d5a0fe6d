#include "ic_server.h"

#include "integration/bls.h"
#include "integration/candid.h"
#include "integration/certificate.h"
#include "integration/delegation_chain.h"
#include "integration/ed25519_key_identity.h"
#include "integration/hash_tree.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QCryptographicHash>
#include <QDateTime>
#include <QHttpServerRequest>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

namespace localnet {

using Json = nlohmann::ordered_json;
using qn::IcValue;
using qn::Principal;

namespace {

constexpr quint64 kMaxIngressExpiryNs = 5ULL * 60 * 1'000'000'000; // five minutes ahead
constexpr quint64 kClockSkewNs = 30ULL * 1'000'000'000;
constexpr int kMaxDelegations = 20;
constexpr qint64 kDefaultDelegationSeconds = 8 * 3600;

const QString kCanisterPrefix = QStringLiteral("/api/v2/canister/");

const IcValue* field(const IcValue::Map& map, const char* name)
{
    for (const auto& [key, value] : map)
        if (key == QLatin1String(name))
            return &value;
    return nullptr;
}

template <typename T>
const T& need(const IcValue::Map& map, const char* name)
{
    const IcValue* v = field(map, name);
    if (!v || !std::holds_alternative<T>(v->value))
        throw std::invalid_argument(std::string("the request has no valid \"") + name + "\"");
    return std::get<T>(v->value);
}

// A fork of the given subtrees, in their order.
qn::HashTree forkOf(QList<qn::HashTree> trees)
{
    if (trees.isEmpty())
        return qn::HashTree::empty();
    while (trees.size() > 1) {
        QList<qn::HashTree> next;
        for (qsizetype i = 0; i < trees.size(); i += 2)
            next << (i + 1 < trees.size() ? qn::HashTree::fork(trees[i], trees[i + 1]) : trees[i]);
        trees = next;
    }
    return trees.first();
}

Reply cbor(int status, const QCborValue& value)
{
    return {status, "application/cbor", QCborValue(QCborKnownTags::Signature, value).toCbor(), {}};
}

Reply text(int status, const QString& message) { return {status, "text/plain; charset=utf-8", message.toUtf8(), {}}; }

} // namespace

IcServer::IcServer(const QByteArray& rootKeyMaterial, Principal canister, QString appLink)
    : m_secretKey(qn::bls::secretKeyFromMaterial(rootKeyMaterial))
    , m_canister(std::move(canister))
    , m_appLink(std::move(appLink))
{
}

QByteArray IcServer::defaultRootKeyMaterial() { return QByteArrayLiteral("localnet root key of the Quenlo Network stand-in; not a secret"); }

QByteArray IcServer::rootKeyDer() const { return qn::bls::derPrefix() + qn::bls::publicKeyOf(m_secretKey); }

quint64 IcServer::nowNs() const
{
    const qint64 ms = m_fixedTimeMs.value_or(QDateTime::currentMSecsSinceEpoch());
    return static_cast<quint64>(ms) * 1'000'000ULL;
}

bool IcServer::handle(const QHttpServerRequest& request, Reply& reply)
{
    const QString path = request.url().path();
    const bool post = request.method() == QHttpServerRequest::Method::Post;
    if (path == QLatin1String("/api/v2/status")) {
        reply = status();
        return true;
    }
    if (path.startsWith(kCanisterPrefix)) {
        const QStringList parts = path.mid(kCanisterPrefix.size()).split(u'/');
        if (parts.size() != 2 || !post) {
            reply = text(404, QStringLiteral("no such endpoint"));
            return true;
        }
        Principal canister;
        try {
            canister = Principal::fromText(parts[0]);
        } catch (const std::exception& e) {
            reply = text(400, QStringLiteral("invalid canister id: %1").arg(QString::fromUtf8(e.what())));
            return true;
        }
        try {
            if (parts[1] == QLatin1String("call"))
                reply = call(canister, request.body());
            else if (parts[1] == QLatin1String("read_state"))
                reply = readState(canister, request.body());
            else
                reply = text(404, QStringLiteral("no such endpoint"));
        } catch (const Refusal& r) {
            reply = text(r.status, QString::fromUtf8(r.what()));
        } catch (const std::exception& e) {
            reply = text(400, QString::fromUtf8(e.what()));
        }
        return true;
    }
    if (path == QLatin1String("/") || path == QLatin1String("/authorize") || path == QLatin1String("/authorize.json")) {
        reply = identityPage(request);
        return true;
    }
    return false;
}

IcServer::Request IcServer::authenticate(const QByteArray& body, const QString& requestType, const Principal& targetCanister) const
{
    QCborParserError parseError;
    const QCborValue envelopeValue = qn::untaggedCbor(QCborValue::fromCbor(body, &parseError));
    if (parseError.error != QCborError::NoError || !envelopeValue.isMap())
        throw Refusal(400, "the body is not a CBOR envelope");
    const QCborMap envelope = envelopeValue.toMap();
    const QCborValue contentValue = qn::untaggedCbor(envelope.value(QStringLiteral("content")));
    if (!contentValue.isMap())
        throw Refusal(400, "the envelope has no content");

    Request request;
    request.content = std::get<IcValue::Map>(qn::icValueFromCbor(contentValue).value);
    request.requestId = qn::representationIndependentHash(IcValue::map(request.content));
    if (need<QString>(request.content, "request_type") != requestType)
        throw Refusal(400, "the request type does not belong to this endpoint");
    const quint64 expiry = need<quint64>(request.content, "ingress_expiry");
    const quint64 now = nowNs();
    if (expiry + kClockSkewNs < now || expiry > now + kMaxIngressExpiryNs + kClockSkewNs)
        throw Refusal(400, "Invalid request expiry: the ingress_expiry is not within the next five minutes");
    request.sender = Principal(need<QByteArray>(request.content, "sender"));

    const QCborValue senderKey = envelope.value(QStringLiteral("sender_pubkey"));
    const QCborValue senderSig = envelope.value(QStringLiteral("sender_sig"));
    if (request.sender == Principal::anonymous()) {
        if (!senderKey.isUndefined() || !senderSig.isUndefined())
            throw Refusal(400, "an anonymous request carries no key or signature");
        return request;
    }
    if (!senderKey.isByteArray() || !senderSig.isByteArray())
        throw Refusal(403, "the request has no sender key or signature");
    if (Principal::selfAuthenticating(senderKey.toByteArray()) != request.sender)
        throw Refusal(403, "the sender does not match the sender's public key");

    QByteArray signer = senderKey.toByteArray();
    const QCborValue delegations = envelope.value(QStringLiteral("sender_delegation"));
    if (!delegations.isUndefined()) {
        if (!delegations.isArray())
            throw Refusal(400, "sender_delegation is not an array");
        if (delegations.toArray().size() > kMaxDelegations)
            throw Refusal(403, "too many delegations");
        for (const QCborValue& entry : delegations.toArray()) {
            const QCborMap signedDelegation = qn::untaggedCbor(entry).toMap();
            const QCborValue inner = qn::untaggedCbor(signedDelegation.value(QStringLiteral("delegation")));
            const QCborValue signature = signedDelegation.value(QStringLiteral("signature"));
            if (!inner.isMap() || !signature.isByteArray())
                throw Refusal(400, "a delegation is malformed");
            const IcValue::Map delegation = std::get<IcValue::Map>(qn::icValueFromCbor(inner).value);
            const QByteArray pubkey = need<QByteArray>(delegation, "pubkey");
            const quint64 expiration = need<quint64>(delegation, "expiration");
            const QByteArray signedBytes = qn::delegationSignedBytes(IcValue::map(delegation));
            if (!qn::Ed25519KeyIdentity::verify(signer, signedBytes, signature.toByteArray()))
                throw Refusal(403, "Invalid delegation: the signature of a delegation does not verify");
            if (expiration < now)
                throw Refusal(403, "Invalid delegation: the delegation has expired");
            if (field(delegation, "targets")) {
                const auto& targets = need<IcValue::Array>(delegation, "targets");
                const bool covered = std::any_of(targets.begin(), targets.end(), [&](const IcValue& t) {
                    return std::holds_alternative<QByteArray>(t.value) && std::get<QByteArray>(t.value) == targetCanister.bytes();
                });
                if (!covered)
                    throw Refusal(403, "Invalid delegation: the canister is not among the delegation's targets");
            }
            signer = pubkey;
        }
    }
    if (!qn::Ed25519KeyIdentity::verify(signer, qn::requestSignedBytes(request.requestId), senderSig.toByteArray()))
        throw Refusal(403, "Invalid signature: the request is not signed by the sender's key");
    return request;
}

Reply IcServer::call(const Principal& canister, const QByteArray& body)
{
    const Request request = authenticate(body, QStringLiteral("call"), canister);
    if (Principal(need<QByteArray>(request.content, "canister_id")) != canister)
        throw Refusal(400, "the canister id of the content differs from the address");
    if (m_outcomes.contains(request.requestId))
        return {202, "text/plain", {}, {}};
    need<QByteArray>(request.content, "arg");
    const QString method = need<QString>(request.content, "method_name");

    Outcome outcome;
    outcome.sender = request.sender;
    if (canister != m_canister) {
        outcome.rejectCode = 3;
        outcome.rejectMessage = QStringLiteral("Canister %1 not found").arg(canister.toText());
    } else if (method == QLatin1String("whoami")) {
        outcome.replied = true;
        outcome.reply = qn::candid::encodePrincipal(request.sender);
    } else {
        outcome.rejectCode = 3;
        outcome.rejectMessage = QStringLiteral("Canister %1 has no update method '%2'").arg(canister.toText(), method);
    }
    m_outcomes.insert(request.requestId, outcome);
    return {202, "text/plain", {}, {}};
}

Reply IcServer::readState(const Principal& canister, const QByteArray& body)
{
    const Request request = authenticate(body, QStringLiteral("read_state"), canister);
    const auto& paths = need<IcValue::Array>(request.content, "paths");
    QList<QByteArray> requestIds;
    for (const IcValue& path : paths) {
        if (!std::holds_alternative<IcValue::Array>(path.value))
            throw Refusal(400, "a path is not a list of labels");
        const auto& labels = std::get<IcValue::Array>(path.value);
        if (labels.size() < 2 || !std::holds_alternative<QByteArray>(labels[0].value) || std::get<QByteArray>(labels[0].value) != "request_status")
            continue; // only the request status is kept here; other paths read as absent
        if (!std::holds_alternative<QByteArray>(labels[1].value))
            throw Refusal(400, "a request id is not a blob");
        const QByteArray id = std::get<QByteArray>(labels[1].value);
        if (m_outcomes.contains(id) && m_outcomes.value(id).sender != request.sender)
            throw Refusal(403, "the request status belongs to another sender");
        if (!requestIds.contains(id))
            requestIds << id;
    }
    std::sort(requestIds.begin(), requestIds.end());

    const bool processing = m_pendingPolls > 0;
    if (processing)
        --m_pendingPolls;
    QList<qn::HashTree> statuses;
    for (const QByteArray& id : requestIds) {
        if (!m_outcomes.contains(id))
            continue;
        const Outcome& o = m_outcomes.value(id);
        QList<qn::HashTree> leaves;
        if (processing) {
            leaves << qn::HashTree::labeled("status", qn::HashTree::leaf("processing"));
        } else if (o.replied) {
            leaves << qn::HashTree::labeled("reply", qn::HashTree::leaf(o.reply)) << qn::HashTree::labeled("status", qn::HashTree::leaf("replied"));
        } else {
            leaves << qn::HashTree::labeled("reject_code", qn::HashTree::leaf(qn::leb128(o.rejectCode)))
                   << qn::HashTree::labeled("reject_message", qn::HashTree::leaf(o.rejectMessage.toUtf8()))
                   << qn::HashTree::labeled("status", qn::HashTree::leaf("rejected"));
        }
        statuses << qn::HashTree::labeled(id, forkOf(leaves));
    }
    const qn::HashTree tree = qn::HashTree::fork(qn::HashTree::labeled("request_status", forkOf(statuses)),
                                                 qn::HashTree::labeled("time", qn::HashTree::leaf(qn::leb128(nowNs()))));
    QByteArray signature = qn::bls::sign(m_secretKey, qn::Certificate::stateRootMessage(tree));
    if (m_tamper)
        signature[10] = static_cast<char>(signature[10] ^ 0x01);
    QCborMap certificate;
    certificate.insert(QStringLiteral("tree"), tree.toCbor());
    certificate.insert(QStringLiteral("signature"), signature);
    QCborMap answer;
    answer.insert(QStringLiteral("certificate"), QCborValue(QCborKnownTags::Signature, certificate).toCbor());
    return cbor(200, answer);
}

Reply IcServer::status() const
{
    QCborMap answer;
    answer.insert(QStringLiteral("ic_api_version"), QStringLiteral("0.18.0"));
    answer.insert(QStringLiteral("impl_version"), QStringLiteral("localnet"));
    answer.insert(QStringLiteral("replica_health_status"), QStringLiteral("healthy"));
    answer.insert(QStringLiteral("root_key"), rootKeyDer());
    return cbor(200, answer);
}

Json IcServer::issueDelegation(const QHttpServerRequest& request) const
{
    const QUrlQuery query(request.url());
    const QByteArray sessionKey = QByteArray::fromHex(query.queryItemValue(QStringLiteral("pubkey")).toLatin1());
    if (sessionKey.isEmpty())
        throw std::invalid_argument("the application's public key (pubkey, hex DER) is missing");
    bool ok = false;
    const quint64 anchor = query.hasQueryItem(QStringLiteral("anchor")) ? query.queryItemValue(QStringLiteral("anchor")).toULongLong(&ok) : 10000;
    if (query.hasQueryItem(QStringLiteral("anchor")) && !ok)
        throw std::invalid_argument("the identity anchor is not a number");
    qint64 seconds = kDefaultDelegationSeconds;
    if (query.hasQueryItem(QStringLiteral("expires_in"))) {
        seconds = query.queryItemValue(QStringLiteral("expires_in")).toLongLong(&ok);
        if (!ok)
            throw std::invalid_argument("expires_in is not a number of seconds");
    }
    std::optional<QList<QByteArray>> targets;
    if (query.hasQueryItem(QStringLiteral("targets"))) {
        targets = QList<QByteArray>{};
        for (const QString& t : query.queryItemValue(QStringLiteral("targets")).split(u',', Qt::SkipEmptyParts))
            targets->append(Principal::fromText(t).bytes());
    }

    // Each anchor has an identity key of its own, the same on every run.
    const QByteArray seed = QCryptographicHash::hash(QByteArray("localnet identity anchor " + QByteArray::number(anchor)), QCryptographicHash::Sha256);
    const qn::Ed25519KeyIdentity identity = qn::Ed25519KeyIdentity::fromSeed(seed);
    const qint64 expiration = static_cast<qint64>(nowNs()) + seconds * 1'000'000'000LL;
    const qn::DelegationChain chain = qn::DelegationChain::create(identity, sessionKey, static_cast<quint64>(std::max<qint64>(expiration, 0)),
                                                                  std::nullopt, targets);
    const QString chainText = QString::fromStdString(chain.toJson().dump());
    // The link carries the chain percent-encoded twice: once as its own text, once as a query value.
    const QByteArray once = QUrl::toPercentEncoding(chainText);
    const QString link = m_appLink + QStringLiteral("?del=") + QString::fromLatin1(QUrl::toPercentEncoding(QString::fromLatin1(once)));
    return {{"link", link.toStdString()}, {"principal", identity.principal().toText().toStdString()}, {"delegation", chain.toJson()}};
}

Reply IcServer::identityPage(const QHttpServerRequest& request) const
{
    const QString path = request.url().path();
    if (path == QLatin1String("/")) {
        return {200, "text/html; charset=utf-8",
                "<!doctype html><html><head><title>Internet Identity (localnet)</title></head><body>"
                "<h1>Internet Identity (localnet)</h1>"
                "<form action=\"/authorize\" method=\"get\">"
                "<label>Application public key (hex DER) <input name=\"pubkey\" size=\"100\"></label><br>"
                "<label>Identity anchor <input name=\"anchor\" value=\"10000\"></label><br>"
                "<button type=\"submit\">Continue</button></form></body></html>",
                {}};
    }
    Json issued;
    try {
        issued = issueDelegation(request);
    } catch (const std::exception& e) {
        return text(400, QString::fromUtf8(e.what()));
    }
    if (path == QLatin1String("/authorize.json"))
        return {200, "application/json", QByteArray::fromStdString(issued.dump()), {}};
    const QString link = QString::fromStdString(issued["link"].get<std::string>());
    const QString principal = QString::fromStdString(issued["principal"].get<std::string>());
    const QString page = QStringLiteral("<!doctype html><html><head><title>Internet Identity (localnet)</title></head><body>"
                                        "<p>Signed in as <code id=\"principal\">%1</code>.</p>"
                                        "<p><a id=\"open\" href=\"%2\">Open Quenlo Network</a></p>"
                                        "<script>window.location.href = document.getElementById('open').href;</script>"
                                        "</body></html>")
                             .arg(principal.toHtmlEscaped(), link.toHtmlEscaped());
    return {200, "text/html; charset=utf-8", page.toUtf8(), {}};
}

bool IcServer::control(const QString& path, const Json& body, Reply& reply)
{
    if (path == QLatin1String("/_control/ic/time")) {
        if (body.contains("ms") && body["ms"].is_number_integer())
            m_fixedTimeMs = body["ms"].get<qint64>();
        else
            m_fixedTimeMs.reset();
    } else if (path == QLatin1String("/_control/ic/pending")) {
        m_pendingPolls = body.value("polls", 0);
    } else if (path == QLatin1String("/_control/ic/tamper")) {
        m_tamper = body.value("on", false);
    } else if (path == QLatin1String("/_control/ic/root_key")) {
        // read-only: the key certificates are signed with
    } else {
        return false;
    }
    reply = {200, "application/json", QByteArray::fromStdString(Json{{"rootKey", rootKeyDer().toHex().toStdString()}}.dump()), {}};
    return true;
}

} // namespace localnet
