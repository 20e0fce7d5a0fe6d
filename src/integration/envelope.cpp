#include "integration/envelope.h"

#include "integration/request_id.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>

#include <limits>
#include <stdexcept>

namespace qn {

namespace {

QCborValue toCbor(const IcValue& v)
{
    struct Visitor {
        QCborValue operator()(const QByteArray& b) const { return QCborValue(b); }
        QCborValue operator()(const QString& t) const { return QCborValue(t); }
        QCborValue operator()(quint64 n) const
        {
            // Qt's CBOR integers are signed 64-bit: enough for times in nanoseconds until 2262.
            if (n > static_cast<quint64>(std::numeric_limits<qint64>::max()))
                throw std::out_of_range("a request field is beyond the integers this encoder writes");
            return QCborValue(static_cast<qint64>(n));
        }
        QCborValue operator()(const IcValue::Array& a) const
        {
            QCborArray out;
            for (const IcValue& e : a)
                out.append(toCbor(e));
            return out;
        }
        QCborValue operator()(const IcValue::Map& m) const
        {
            QCborMap out;
            for (const auto& [k, v] : m)
                out.insert(k, toCbor(v));
            return out;
        }
    };
    return std::visit(Visitor{}, v.value);
}

QByteArray encodeEnvelope(const Signer& signer, const IcValue& content, const QByteArray& requestId)
{
    QCborMap envelope;
    envelope.insert(QStringLiteral("content"), toCbor(content));
    const QByteArray signature = signer.key.sign(requestSignedBytes(requestId));
    if (signer.delegation) {
        envelope.insert(QStringLiteral("sender_pubkey"), signer.delegation->publicKey);
        QCborArray delegations;
        for (const auto& d : signer.delegation->delegations) {
            QCborMap inner;
            inner.insert(QStringLiteral("pubkey"), d.pubkey);
            inner.insert(QStringLiteral("expiration"), static_cast<qint64>(d.expiration));
            if (d.targets) {
                QCborArray targets;
                for (const QByteArray& t : *d.targets)
                    targets.append(t);
                inner.insert(QStringLiteral("targets"), targets);
            }
            QCborMap signedDelegation;
            signedDelegation.insert(QStringLiteral("delegation"), inner);
            signedDelegation.insert(QStringLiteral("signature"), d.signature);
            delegations.append(signedDelegation);
        }
        envelope.insert(QStringLiteral("sender_delegation"), delegations);
    } else {
        envelope.insert(QStringLiteral("sender_pubkey"), signer.key.derPublicKey());
    }
    envelope.insert(QStringLiteral("sender_sig"), signature);
    return QCborValue(QCborKnownTags::Signature, envelope).toCbor();
}

} // namespace

Principal Signer::sender() const
{
    return Principal::selfAuthenticating(delegation ? delegation->publicKey : key.derPublicKey());
}

CallEnvelope makeCallEnvelope(const Signer& signer, const Principal& canister, const QString& method, const QByteArray& arg,
                              quint64 ingressExpiryNs, const QByteArray& nonce)
{
    const IcValue content = IcValue::map({{QStringLiteral("request_type"), IcValue::text(QStringLiteral("call"))},
                                          {QStringLiteral("canister_id"), IcValue::blob(canister.bytes())},
                                          {QStringLiteral("method_name"), IcValue::text(method)},
                                          {QStringLiteral("arg"), IcValue::blob(arg)},
                                          {QStringLiteral("sender"), IcValue::blob(signer.sender().bytes())},
                                          {QStringLiteral("ingress_expiry"), IcValue::nat(ingressExpiryNs)},
                                          {QStringLiteral("nonce"), IcValue::blob(nonce)}});
    const QByteArray id = representationIndependentHash(content);
    return {id, encodeEnvelope(signer, content, id)};
}

CallEnvelope makeReadStateEnvelope(const Signer& signer, const QList<QList<QByteArray>>& paths, quint64 ingressExpiryNs)
{
    IcValue::Array pathValues;
    for (const auto& path : paths) {
        IcValue::Array labels;
        for (const QByteArray& label : path)
            labels.push_back(IcValue::blob(label));
        pathValues.push_back(IcValue::array(labels));
    }
    const IcValue content = IcValue::map({{QStringLiteral("request_type"), IcValue::text(QStringLiteral("read_state"))},
                                          {QStringLiteral("paths"), IcValue::array(pathValues)},
                                          {QStringLiteral("sender"), IcValue::blob(signer.sender().bytes())},
                                          {QStringLiteral("ingress_expiry"), IcValue::nat(ingressExpiryNs)}});
    const QByteArray id = representationIndependentHash(content);
    return {id, encodeEnvelope(signer, content, id)};
}

} // namespace qn
