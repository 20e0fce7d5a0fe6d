#include "integration/request_id.h"

#include <QCryptographicHash>

#include <algorithm>

namespace qn {

QByteArray leb128(quint64 value)
{
    QByteArray out;
    do {
        quint8 byte = value & 0x7f;
        value >>= 7;
        if (value != 0)
            byte |= 0x80;
        out.append(static_cast<char>(byte));
    } while (value != 0);
    return out;
}

namespace {

QByteArray sha256(const QByteArray& data) { return QCryptographicHash::hash(data, QCryptographicHash::Sha256); }

} // namespace

QByteArray representationIndependentHash(const IcValue& v)
{
    struct Visitor {
        QByteArray operator()(const QByteArray& b) const { return sha256(b); }
        QByteArray operator()(const QString& t) const { return sha256(t.toUtf8()); }
        QByteArray operator()(quint64 n) const { return sha256(leb128(n)); }
        QByteArray operator()(const IcValue::Array& a) const
        {
            QByteArray joined;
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
