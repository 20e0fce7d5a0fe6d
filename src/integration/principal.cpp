/*
 * Converts principals between raw bytes and checksummed base32 text, and derives them from public
 * keys. toText() puts a CRC-32 before the bytes, encodes both and groups the characters;
 * fromText() undoes this, then encodes the result again and compares it with the input. That round
 * trip enforces the canonical form, so a change to toText() also changes what fromText() accepts.
 * The length limit sits in the constructor, which parsing and key derivation both pass through.
 */
#include "integration/principal.h"

#include <QCryptographicHash>

#include <openssl/evp.h>
#include <zlib.h>

namespace qn {

namespace {

constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz234567";

QString base32(const QByteArray& data)
{
    QString out;
    quint32 buffer = 0;
    int bits = 0;
    for (const char c : data) {
        // Old bits may fall off the top: fewer than 5 are pending before each byte, so at most 12
        // are in use. The single byte 0x04 gives "aq": the bits 00000, then 100 padded with zeros
        // to 10000.
        buffer = (buffer << 8) | static_cast<quint8>(c);
        bits += 8;
        while (bits >= 5) {
            out += QLatin1Char(kAlphabet[(buffer >> (bits - 5)) & 31]);
            bits -= 5;
        }
    }
    if (bits > 0)
        out += QLatin1Char(kAlphabet[(buffer << (5 - bits)) & 31]);
    return out;
}

QByteArray unbase32(const QString& text)
{
    QByteArray out;
    quint32 buffer = 0;
    int bits = 0;
    for (const QChar c : text) {
        // The length 32 leaves out the terminating zero, which would otherwise match characters
        // that toLatin1() turns into 0.
        const char* at = std::char_traits<char>::find(kAlphabet, 32, static_cast<char>(c.toLatin1()));
        if (!at || c.unicode() > 127)
            throw PrincipalError("principal text: not a base32 character: " + QString(c).toStdString());
        buffer = (buffer << 5) | static_cast<quint32>(at - kAlphabet);
        bits += 5;
        // At most 7 + 5 = 12 bits are pending, so one character completes at most one byte.
        if (bits >= 8) {
            out.append(static_cast<char>((buffer >> (bits - 8)) & 0xff));
            bits -= 8;
        }
    }
    // Leftover bits are dropped without a check here; if they were not zero, the re-encoding in
    // fromText() differs from its input.
    return out;
}

quint32 crc(const QByteArray& data)
{
    return static_cast<quint32>(crc32(0L, reinterpret_cast<const Bytef*>(data.constData()), static_cast<uInt>(data.size())));
}

} // namespace

Principal::Principal(QByteArray bytes)
    : m_bytes(std::move(bytes))
{
    // 29 is the length of a 28-byte SHA-224 digest plus a type byte. Shorter input, even none, is
    // accepted.
    if (m_bytes.size() > 29)
        throw PrincipalError("a principal has at most 29 bytes");
}

Principal Principal::selfAuthenticating(const QByteArray& derPublicKey)
{
    QByteArray digest(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned int length = 0;
    EVP_Digest(derPublicKey.constData(), static_cast<size_t>(derPublicKey.size()), reinterpret_cast<unsigned char*>(digest.data()), &length,
               EVP_sha224(), nullptr);
    // Cuts the buffer to the digest's length, so that the type byte lands right behind it.
    digest.resize(static_cast<qsizetype>(length));
    digest.append('\x02');
    return Principal(digest);
}

QString Principal::toText() const
{
    const quint32 checksum = crc(m_bytes);
    QByteArray data;
    data.append(static_cast<char>(checksum >> 24)).append(static_cast<char>(checksum >> 16)).append(static_cast<char>(checksum >> 8)).append(static_cast<char>(checksum));
    data.append(m_bytes);
    const QString encoded = base32(data);
    QString grouped;
    // The longest principal gives 4 + 29 = 33 bytes, or 264 bits, and so 53 characters: ten groups
    // of five and one of three.
    for (qsizetype i = 0; i < encoded.size(); i += 5) {
        if (i > 0)
            grouped += QLatin1Char('-');
        grouped += encoded.mid(i, 5);
    }
    return grouped;
}

Principal Principal::fromText(const QString& text)
{
    // Only the canonical form is taken: lower case, grouped by five, as the reference agents require
    // (they refuse upper case, although the Internet Computer's interface document allows reading it in
    // either case).
    QString compact = text;
    // Takes out dashes wherever they stand; wrong grouping is caught by the comparison at the end.
    compact.remove(QLatin1Char('-'));
    const QByteArray data = unbase32(compact);
    // Exactly 4 bytes are enough: a checksum followed by an empty principal.
    if (data.size() < 4)
        throw PrincipalError("principal text too short: " + text.toStdString());
    const QByteArray bytes = data.mid(4);
    // Each byte goes through quint8 first, since a negative char would otherwise set all the
    // higher bits.
    const quint32 given = (static_cast<quint32>(static_cast<quint8>(data[0])) << 24) | (static_cast<quint32>(static_cast<quint8>(data[1])) << 16)
        | (static_cast<quint32>(static_cast<quint8>(data[2])) << 8) | static_cast<quint32>(static_cast<quint8>(data[3]));
    if (given != crc(bytes))
        throw PrincipalError("principal text has a wrong checksum: " + text.toStdString());
    Principal principal(bytes);
    if (principal.toText() != text)
        throw PrincipalError("principal text is not in canonical form: " + text.toStdString());
    return principal;
}

} // namespace qn
