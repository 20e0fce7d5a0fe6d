/*
 * Builds signed CBOR requests for the Internet Computer: update calls and read_state requests.
 * Both builders take the same path: they put the fields in an IcValue map, hash it into the
 * request id, then hand signer, content and id to encodeEnvelope, which signs the id and writes
 * the content beside the key and signature. The content that is hashed and the content that is
 * sent are one object, so it must not change between those two steps.
 */
#include "integration/envelope.h"

#include "integration/request_id.h"

#include <QCborStreamWriter>

#include <variant>

namespace qn {

namespace {

// The envelope is written with the stream writer: a QCborValue integer is signed 64-bit, so it has no
// form for a nat64 above 2^63 - 1 (a far delegation expiration or ingress expiry), which must go out
// as a CBOR unsigned integer to hash like the value that was signed.
void write(QCborStreamWriter& out, const IcValue& value)
{
    struct Visitor {
        QCborStreamWriter& out;
        void operator()(const QByteArray& b) const { out.append(b); }
        void operator()(const QString& t) const { out.append(t); }
        void operator()(quint64 n) const { out.append(n); }
        void operator()(const IcValue::Array& a) const
        {
            // The length goes out before the elements, so exactly a.size() items must follow; each
            // nested write() appends one complete item.
            out.startArray(a.size());
            for (const IcValue& e : a)
                write(out, e);
            out.endArray();
        }
        void operator()(const IcValue::Map& m) const
        {
            // Counts pairs, not items: a map of size 2 is followed by two keys and two values.
            out.startMap(m.size());
            for (const auto& [k, v] : m) {
                out.append(k);
                write(out, v);
            }
            out.endMap();
        }
    };
    std::visit(Visitor{out}, value.value);
}

QByteArray encodeEnvelope(const Signer& signer, const IcValue& content, const QByteArray& requestId)
{
    // The signer's own key signs even when a delegation is present. The chain's public key is then
    // sent as sender_pubkey, and the delegations have to lead from that key to this one.
    const QByteArray signature = signer.key.sign(requestSignedBytes(requestId));
    QByteArray cbor;
    QCborStreamWriter out(&cbor);
    out.append(QCborKnownTags::Signature);
    // The count is fixed up front and must match the fields written below: content, sender_pubkey
    // and sender_sig make 3, and sender_delegation makes it 4.
    out.startMap(signer.delegation ? 4 : 3);
    out.append(QLatin1String("content"));
    write(out, content);
    out.append(QLatin1String("sender_pubkey"));
    out.append(signer.delegation ? signer.delegation->publicKey : signer.key.derPublicKey());
    if (signer.delegation) {
        out.append(QLatin1String("sender_delegation"));
        out.startArray(signer.delegation->delegations.size());
        for (const auto& d : signer.delegation->delegations) {
            out.startMap(2);
            out.append(QLatin1String("delegation"));
            write(out, DelegationChain::content(d));
            out.append(QLatin1String("signature"));
            out.append(d.signature);
            out.endMap();
        }
        out.endArray();
    }
    out.append(QLatin1String("sender_sig"));
    out.append(signature);
    out.endMap();
    return cbor;
}

} // namespace

Principal Signer::sender() const
{
    // Must pick the same key as sender_pubkey in encodeEnvelope, since the signed content names
    // the sender by the principal derived from that key.
    return Principal::selfAuthenticating(delegation ? delegation->publicKey : key.derPublicKey());
}

CallEnvelope makeCallEnvelope(const Signer& signer, const Principal& canister, const QString& method, const QByteArray& arg,
                              quint64 ingressExpiryNs, const QByteArray& nonce)
{
    // The order of the entries does not affect the id, as the map hash sorts its pairs. The nonce
    // sets apart calls that agree in all other fields.
    const IcValue content = IcValue::map({{QStringLiteral("request_type"), IcValue::text(QStringLiteral("call"))},
                                          {QStringLiteral("canister_id"), IcValue::blob(canister.bytes())},
                                          {QStringLiteral("method_name"), IcValue::text(method)},
                                          {QStringLiteral("arg"), IcValue::blob(arg)},
                                          {QStringLiteral("sender"), IcValue::blob(signer.sender().bytes())},
                                          {QStringLiteral("ingress_expiry"), IcValue::nat(ingressExpiryNs)},
                                          {QStringLiteral("nonce"), IcValue::blob(nonce)}});
    // encodeEnvelope does not compare id and content, so the id has to come from this exact map.
    const QByteArray id = representationIndependentHash(content);
    return {id, encodeEnvelope(signer, content, id)};
}

CallEnvelope makeReadStateEnvelope(const Signer& signer, const QList<QList<QByteArray>>& paths, quint64 ingressExpiryNs)
{
    // Each path becomes an array of blobs inside one outer array. Nesting and order are kept, and
    // both count towards the id.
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
    // There is no nonce here: the same paths, sender and expiry give the same id.
    const QByteArray id = representationIndependentHash(content);
    return {id, encodeEnvelope(signer, content, id)};
}

} // namespace qn
