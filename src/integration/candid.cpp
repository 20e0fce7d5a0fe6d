#include "integration/candid.h"

#include "integration/request_id.h"

namespace qn::candid {

namespace {

class Reader {
public:
    explicit Reader(const QByteArray& bytes)
        : m_bytes(bytes)
    {
    }
    quint8 byte()
    {
        if (m_at >= m_bytes.size())
            throw CandidError("Candid: unexpected end of the reply");
        return static_cast<quint8>(m_bytes[m_at++]);
    }
    quint64 uleb()
    {
        quint64 value = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            const quint8 b = byte();
            value |= static_cast<quint64>(b & 0x7f) << shift;
            if (!(b & 0x80))
                return value;
        }
        throw CandidError("Candid: number too long");
    }
    qint64 sleb()
    {
        qint64 value = 0;
        int shift = 0;
        quint8 b = 0;
        do {
            b = byte();
            value |= static_cast<qint64>(b & 0x7f) << shift;
            shift += 7;
        } while ((b & 0x80) && shift < 64);
        // The sign extends over the bits from `shift` up; as an unsigned mask, since negating
        // 2^63 (nine bytes, shift 63) overflows.
        if (shift < 64 && (b & 0x40))
            value |= static_cast<qint64>(~quint64{0} << shift);
        return value;
    }
    QByteArray take(quint64 n)
    {
        if (n > static_cast<quint64>(m_bytes.size() - m_at))
            throw CandidError("Candid: value longer than the reply");
        const QByteArray out = m_bytes.mid(m_at, static_cast<qsizetype>(n));
        m_at += static_cast<qsizetype>(n);
        return out;
    }
    [[nodiscard]] bool atEnd() const { return m_at == m_bytes.size(); }

private:
    const QByteArray& m_bytes;
    qsizetype m_at = 0;
};

constexpr qint64 kPrincipalType = -24; // 0x68

} // namespace

QByteArray emptyArgs() { return QByteArray("DIDL\x00\x00", 6); }

QByteArray encodePrincipal(const Principal& principal)
{
    QByteArray out("DIDL\x00\x01", 6);
    out.append(static_cast<char>(0x68)); // principal, as a signed LEB128 of -24
    out.append('\x01');                  // a transparent reference
    out.append(leb128(static_cast<quint64>(principal.bytes().size())));
    out.append(principal.bytes());
    return out;
}

Principal decodePrincipalReply(const QByteArray& bytes)
{
    if (!bytes.startsWith("DIDL"))
        throw CandidError("Candid: missing magic number");
    Reader r(bytes);
    r.take(4);
    if (r.uleb() != 0)
        throw CandidError("Candid: a principal reply has no type table");
    if (r.uleb() != 1)
        throw CandidError("Candid: expected exactly one value");
    if (r.sleb() != kPrincipalType)
        throw CandidError("Candid: the value is not a principal");
    if (r.byte() != 1)
        throw CandidError("Candid: opaque principal references are not supported");
    const QByteArray principal = r.take(r.uleb());
    if (!r.atEnd())
        throw CandidError("Candid: bytes after the value");
    try {
        return Principal(principal);
    } catch (const PrincipalError& e) {
        throw CandidError(std::string("Candid: ") + e.what());
    }
}

} // namespace qn::candid
