#pragma once

#include <QString>

#include <utility>
#include <vector>

namespace qn {

// Parameters in the order they were set.
using OAuthParams = std::vector<std::pair<QString, QString>>;

// One OAuth 1.0a HMAC-SHA1 signing job.
class Signature {
public:
    Signature(QString url, QString method, OAuthParams params, QString consumerSecret, QString tokenSecret);

    // Percent-encoding of RFC 5849 §3.6: letters, digits and - . _ ~ stay; every other UTF-8 byte
    // becomes %XX with upper-case hexadecimal digits.
    [[nodiscard]] static QString encode(const QString& text);

    // RFC 5849 §3.4.1: the method, the address without its query (lower-case scheme and host, the port
    // only when not the default, "/" for an empty path) and every parameter pair, those of the map and
    // those of the query (read as form encoding), repeated names included, sorted by name then value.
    [[nodiscard]] QString baseString() const;
    [[nodiscard]] QString signingKey() const;
    // HMAC-SHA1 of the base string, Base64 with padding.
    [[nodiscard]] QString signatureHmacSha1() const;

private:
    QString m_url;
    QString m_method;
    OAuthParams m_params;
    QString m_consumerSecret;
    QString m_tokenSecret;
};

} // namespace qn
