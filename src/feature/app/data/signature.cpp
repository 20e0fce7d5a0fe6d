#include "feature/app/data/signature.h"

#include <QMessageAuthenticationCode>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

#include <map>

namespace qn {

Signature::Signature(QString url, QString method, OAuthParams params, QString consumerSecret, QString tokenSecret)
    : m_url(std::move(url))
    , m_method(std::move(method))
    , m_params(std::move(params))
    , m_consumerSecret(std::move(consumerSecret))
    , m_tokenSecret(std::move(tokenSecret))
{
}

QString Signature::encode(const QString& text)
{
    // Qt keeps exactly the unreserved set (ALPHA, DIGIT, "-", ".", "_", "~") and writes upper-case hex.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString Signature::baseString() const
{
    const QUrl url(m_url);
    // Encoded key → encoded value; a later pair with the same key wins. std::map sorts by code unit.
    std::map<QString, QString> pairs;
    for (const auto& [key, value] : m_params)
        pairs[encode(key)] = encode(value);
    for (const auto& [key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
        pairs[encode(key)] = encode(value);
    QStringList joined;
    for (const auto& [key, value] : pairs)
        joined << key + QLatin1Char('=') + value;

    const bool defaultPort = url.port() < 0 || (url.scheme() == QLatin1String("http") && url.port() == 80)
        || (url.scheme() == QLatin1String("https") && url.port() == 443);
    const QString origin = url.scheme() + QStringLiteral("://") + url.host(QUrl::FullyEncoded)
        + (defaultPort ? QString() : QLatin1Char(':') + QString::number(url.port()));
    return m_method.toUpper() + QLatin1Char('&') + encode(origin + url.path(QUrl::FullyDecoded)) + QLatin1Char('&')
        + encode(joined.join(QLatin1Char('&')));
}

QString Signature::signingKey() const { return encode(m_consumerSecret) + QLatin1Char('&') + encode(m_tokenSecret); }

QString Signature::signatureHmacSha1() const
{
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(baseString().toUtf8(), signingKey().toUtf8(), QCryptographicHash::Sha1).toBase64());
}

} // namespace qn
