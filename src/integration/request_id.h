#pragma once

#include <QByteArray>
#include <QCborValue>
#include <QString>

#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace qn {

// A value of an Internet Computer request's content, as the representation-independent hash sees it.
struct IcValue {
    using Array = std::vector<IcValue>;
    using Map = std::vector<std::pair<QString, IcValue>>;
    std::variant<QByteArray, QString, quint64, Array, Map> value;

    static IcValue blob(QByteArray b) { return {std::move(b)}; }
    static IcValue text(QString t) { return {std::move(t)}; }
    static IcValue nat(quint64 n) { return {n}; }
    static IcValue array(Array a) { return {std::move(a)}; }
    static IcValue map(Map m) { return {std::move(m)}; }
};

// A request's content as it arrived in CBOR (tags skipped); throws std::invalid_argument on a value
// that has no place in a request (negative or fractional numbers, booleans, null).
[[nodiscard]] IcValue icValueFromCbor(const QCborValue& value);

// SHA-256 of `data`.
[[nodiscard]] QByteArray sha256(const QByteArray& data);
// A domain separator: the name's length as one byte, then the name.
[[nodiscard]] QByteArray domainSeparator(const char* name);
// What a request's sender signs: the "ic-request" separator and the request id.
[[nodiscard]] QByteArray requestSignedBytes(const QByteArray& requestId);
// What a delegation's signer signs: the "ic-request-auth-delegation" separator and the
// representation-independent hash of the delegation map (pubkey, expiration, targets).
[[nodiscard]] QByteArray delegationSignedBytes(const IcValue& delegation);

// Unsigned LEB128.
[[nodiscard]] QByteArray leb128(quint64 value);
// Reads an unsigned LEB128 number that fills `bytes` exactly; none when it does not.
[[nodiscard]] std::optional<quint64> readLeb128(const QByteArray& bytes);
// `value` without the tags around it (such as the self-describe tag).
[[nodiscard]] QCborValue untaggedCbor(QCborValue value);
// `bytes` decoded as CBOR; none when they are not well-formed. Qt keeps what it decoded up to an
// error, and a map cut short there holds a key without its value, past which QCborMap's lookups read.
[[nodiscard]] std::optional<QCborValue> wellFormedCbor(const QByteArray& bytes);

// The representation-independent hash (SHA-256) of a value; for a request's content map this is its
// request id.
[[nodiscard]] QByteArray representationIndependentHash(const IcValue& value);

} // namespace qn
