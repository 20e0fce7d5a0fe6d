#include "integration/certificate.h"

#include "core/utc.h"
#include "integration/bls.h"
#include "integration/request_id.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QTimeZone>

namespace qn {

namespace {

} // namespace

Certificate Certificate::fromCbor(const QByteArray& bytes)
{
    const std::optional<QCborValue> decoded = wellFormedCbor(bytes);
    if (!decoded)
        throw HashTreeError("certificate: not well-formed CBOR");
    const QCborValue root = untaggedCbor(*decoded);
    if (!root.isMap())
        throw HashTreeError("certificate: not a CBOR map");
    const QCborMap map = root.toMap();
    Certificate c;
    c.m_tree = HashTree::fromCbor(map.value(QStringLiteral("tree")));
    const QCborValue signature = map.value(QStringLiteral("signature"));
    if (!signature.isByteArray())
        throw HashTreeError("certificate: missing signature");
    c.m_signature = signature.toByteArray();
    const QCborValue delegation = map.value(QStringLiteral("delegation"));
    if (delegation.isMap()) {
        const QCborMap d = delegation.toMap();
        const QCborValue subnet = d.value(QStringLiteral("subnet_id"));
        const QCborValue inner = d.value(QStringLiteral("certificate"));
        if (!subnet.isByteArray() || !inner.isByteArray())
            throw HashTreeError("certificate: malformed delegation");
        auto nested = std::make_shared<Certificate>(fromCbor(inner.toByteArray()));
        if (nested->m_delegation)
            throw HashTreeError("certificate: a delegation must not be delegated again");
        c.m_delegation = Delegation{subnet.toByteArray(), std::move(nested)};
    } else if (!delegation.isUndefined() && !delegation.isNull()) {
        throw HashTreeError("certificate: malformed delegation");
    }
    return c;
}

QDateTime Certificate::time() const
{
    const HashTree::Lookup t = lookup({"time"});
    if (t.status != HashTree::LookupStatus::found)
        return {};
    const std::optional<quint64> ns = readLeb128(t.value);
    if (!ns)
        throw HashTreeError("certificate: malformed time");
    return utcFromMSecs(static_cast<qint64>(*ns / 1000000));
}

QByteArray Certificate::stateRootMessage(const HashTree& tree) { return domainSeparator("ic-state-root") + tree.reconstruct(); }

bool Certificate::delegationCovers(const Principal& canister) const
{
    if (!m_delegation)
        return false;
    const HashTree::Lookup ranges = m_delegation->certificate->lookup({"subnet", m_delegation->subnetId, "canister_ranges"});
    if (ranges.status != HashTree::LookupStatus::found)
        return false;
    const QCborValue list = untaggedCbor(wellFormedCbor(ranges.value).value_or(QCborValue()));
    if (!list.isArray())
        return false;
    const QByteArray id = canister.bytes();
    for (const QCborValue& range : list.toArray()) {
        const QCborArray pair = range.toArray();
        if (pair.size() == 2 && pair.at(0).isByteArray() && pair.at(1).isByteArray() && pair.at(0).toByteArray() <= id
            && id <= pair.at(1).toByteArray())
            return true;
    }
    return false;
}

QByteArray Certificate::delegatedSubnetKey() const
{
    if (!m_delegation)
        return {};
    const HashTree::Lookup key = m_delegation->certificate->lookup({"subnet", m_delegation->subnetId, "public_key"});
    return key.status == HashTree::LookupStatus::found ? key.value : QByteArray();
}

} // namespace qn

namespace qn {

void Certificate::verify(const QByteArray& rootKeyDer, const std::optional<Principal>& canister, const std::optional<QDateTime>& now) const
{
    QByteArray key = bls::keyFromDer(rootKeyDer);
    if (key.isEmpty())
        throw CertificateError("the root key is not a BLS key");
    if (m_delegation) {
        m_delegation->certificate->verify(rootKeyDer, std::nullopt, std::nullopt);
        if (canister && !delegationCovers(*canister))
            throw CertificateError("the delegation does not cover canister " + canister->toText().toStdString());
        key = bls::keyFromDer(delegatedSubnetKey());
        if (key.isEmpty())
            throw CertificateError("the delegation holds no subnet key");
    }
    if (!bls::verify(key, m_signature, signedMessage()))
        throw CertificateError("the certificate's signature does not verify");
    if (now) {
        const QDateTime t = time();
        if (!t.isValid())
            throw CertificateError("the certificate has no time");
        if (std::abs(t.secsTo(*now)) > 5 * 60)
            throw CertificateError("the certificate's time is more than five minutes from now");
    }
}

} // namespace qn
