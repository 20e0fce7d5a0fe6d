#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>

namespace qn {

class PrincipalError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// An Internet Computer principal: up to 29 bytes, written as text in groups of five base32
// characters behind a CRC-32 checksum.
class Principal {
public:
    Principal() = default;
    explicit Principal(QByteArray bytes);

    // SHA-224 of the DER-encoded public key, then the type byte 0x02.
    [[nodiscard]] static Principal selfAuthenticating(const QByteArray& derPublicKey);
    [[nodiscard]] static Principal anonymous() { return Principal(QByteArray(1, '\x04')); }
    // Parses the text form, whose letters may be in either case (the canonical form is lower case);
    // throws PrincipalError on a bad alphabet, length, grouping or checksum.
    [[nodiscard]] static Principal fromText(const QString& text);

    // CRC-32 (big-endian) ‖ bytes, lower-case base32 without padding, groups of five joined by "-".
    [[nodiscard]] QString toText() const;
    [[nodiscard]] const QByteArray& bytes() const { return m_bytes; }

    bool operator==(const Principal&) const = default;

private:
    QByteArray m_bytes;
};

} // namespace qn
