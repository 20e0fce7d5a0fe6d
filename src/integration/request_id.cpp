/*
 * Computes the hashes and signed byte strings of requests and delegations, and decodes the CBOR
 * and LEB128 values that go with them. representationIndependentHash() reduces an IcValue to one
 * SHA-256 digest, working through nested values. requestSignedBytes() puts a prefix before such a
 * digest for signing, and icValueFromCbor() turns decoded CBOR into an IcValue that can be hashed.
 * The functions keep no state between calls.
 */
#include "integration/request_id.h"

#include <QCborArray>
#include <QCborMap>
#include <QCryptographicHash>

#include <algorithm>
#include <stdexcept>

namespace qn {

QByteArray leb128(quint64 value)
{
    QByteArray out;
    // The body runs once even for 0, which gives a single zero byte. 300 gives 0xAC 0x02: its low
    // seven bits 0x2C with the continuation bit set, then 2.
    do {
        quint8 byte = value & 0x7f;
        value >>= 7;
        if (value != 0)
            byte |= 0x80;
        out.append(static_cast<char>(byte));
    } while (value != 0);
    return out;
}

QByteArray domainSeparator(const char* name)
{
    const QByteArray text(name);
    // The length takes one byte, so a name may have at most 255 bytes. "ic-request" becomes 0x0A
    // followed by its ten characters.
    return QByteArray(1, static_cast<char>(text.size())) + text;
}

QByteArray requestSignedBytes(const QByteArray& requestId) { return domainSeparator("ic-request") + requestId; }

QByteArray delegationSignedBytes(const IcValue& delegation)
{
    // Takes the delegation itself and hashes it here, whereas requestSignedBytes() expects a
    // finished hash.
    return domainSeparator("ic-request-auth-delegation") + representationIndependentHash(delegation);
}

std::optional<quint64> readLeb128(const QByteArray& bytes)
{
    quint64 value = 0;
    int shift = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<quint8>(bytes[i]);
        // At shift 63 only the lowest bit still fits, so a tenth byte may add only 0 or 1, and an
        // eleventh is refused.
        if (shift >= 64 || (shift == 63 && (byte & 0x7e)))
            return std::nullopt;
        value |= static_cast<quint64>(byte & 0x7f) << shift;
        // The number must end exactly where the input ends. Trailing bytes give no value, and
        // neither does empty or cut-off input.
        if (!(byte & 0x80))
            return i + 1 == bytes.size() ? std::optional<quint64>(value) : std::nullopt;
        shift += 7;
    }
    return std::nullopt;
}

std::optional<QCborValue> wellFormedCbor(const QByteArray& bytes)
{
    QCborParserError error;
    QCborValue value = QCborValue::fromCbor(bytes, &error);
    if (error.error != QCborError::NoError)
        return std::nullopt;
    return value;
}

QCborValue untaggedCbor(QCborValue value)
{
    // Tags can be nested, so one step is not enough. Tags on elements inside the value stay.
    while (value.isTag())
        value = value.taggedValue();
    return value;
}

QByteArray sha256(const QByteArray& data) { return QCryptographicHash::hash(data, QCryptographicHash::Sha256); }

IcValue icValueFromCbor(const QCborValue& value)
{
    // Runs again at each level of the recursion, so tags on inner values are dropped too.
    const QCborValue v = untaggedCbor(value);
    if (v.isByteArray())
        return IcValue::blob(v.toByteArray());
    if (v.isString())
        return IcValue::text(v.toString());
    // Negative integers match no branch and reach the final throw.
    if (v.isInteger() && v.toInteger() >= 0)
        return IcValue::nat(static_cast<quint64>(v.toInteger()));
    if (v.isArray()) {
        IcValue::Array out;
        for (const QCborValue& element : v.toArray())
            out.push_back(icValueFromCbor(element));
        return IcValue::array(std::move(out));
    }
    if (v.isMap()) {
        IcValue::Map out;
        const QCborMap map = v.toMap();
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            if (!it.key().isString())
                throw std::invalid_argument("request content: a map key is not text");
            // Entries keep the order of the source map, which the hash does not depend on.
            out.emplace_back(it.key().toString(), icValueFromCbor(it.value()));
        }
        return IcValue::map(std::move(out));
    }
    throw std::invalid_argument("request content: a value of a type requests do not carry");
}

QByteArray representationIndependentHash(const IcValue& v)
{
    // The type does not enter the hash: text and a blob with the same bytes hash alike.
    struct Visitor {
        QByteArray operator()(const QByteArray& b) const { return sha256(b); }
        QByteArray operator()(const QString& t) const { return sha256(t.toUtf8()); }
        QByteArray operator()(quint64 n) const { return sha256(leb128(n)); }
        QByteArray operator()(const IcValue::Array& a) const
        {
            QByteArray joined;
            // Elements count in their given order. Each adds one 32-byte digest, however large a
            // nested value is.
            for (const IcValue& element : a)
                joined += representationIndependentHash(element);
            return sha256(joined);
        }
        QByteArray operator()(const IcValue::Map& m) const
        {
            std::vector<QByteArray> pairs;
            pairs.reserve(m.size());
            for (const auto& [key, value] : m)
                pairs.push_back(sha256(key.toUtf8()) + representationIndependentHash(value));
            // Each pair has 64 bytes, key hash then value hash. Sorting them makes the digest
            // independent of entry order, so a map written as a, b or as b, a gets the same id.
            std::sort(pairs.begin(), pairs.end());
            QByteArray joined;
            for (const QByteArray& p : pairs)
                joined += p;
            return sha256(joined);
        }
    };
    return std::visit(Visitor{}, v.value);
}

} // namespace qn
