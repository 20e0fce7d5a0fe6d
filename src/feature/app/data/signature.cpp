#include "feature/app/data/signature.h"

#include <QMessageAuthenticationCode>
#include <QStringList>
#include <QUrl>

#include <algorithm>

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

namespace {

// The pairs of a query in form encoding: "+" stands for a space, then percent-escapes are decoded;
// a name without "=" has the empty value.
OAuthParams formPairs(const QString& encoded)
{
    const auto decode = [](QString part) { return QUrl::fromPercentEncoding(part.replace(QLatin1Char('+'), QLatin1Char(' ')).toUtf8()); };
    OAuthParams pairs;
    for (const QString& pair : encoded.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        pairs.emplace_back(decode(eq < 0 ? pair : pair.left(eq)), eq < 0 ? QString() : decode(pair.mid(eq + 1)));
    }
    return pairs;
}

} // namespace

QString Signature::baseString() const
{
    const QUrl url(m_url);
    // Every pair counts, a repeated name too: sorted by encoded name, then by encoded value (all ASCII,
    // so code-unit order is byte order).
    std::vector<std::pair<QString, QString>> pairs;
    for (const auto& [key, value] : m_params)
        pairs.emplace_back(encode(key), encode(value));
    for (const auto& [key, value] : formPairs(url.query(QUrl::FullyEncoded)))
        pairs.emplace_back(encode(key), encode(value));
    std::sort(pairs.begin(), pairs.end());
    QStringList joined;
    for (const auto& [key, value] : pairs)
        joined << key + QLatin1Char('=') + value;

    const bool defaultPort = url.port() < 0 || (url.scheme() == QLatin1String("http") && url.port() == 80)
        || (url.scheme() == QLatin1String("https") && url.port() == 443);
    const QString origin = url.scheme() + QStringLiteral("://") + url.host(QUrl::FullyEncoded)
        + (defaultPort ? QString() : QLatin1Char(':') + QString::number(url.port()));
    // The path as the request line carries it (escapes of unreserved characters decoded, everything
    // else escaped), so "/r%20v/X" stays "/r%20v/X" and is encoded once more below.
    const QString path = url.path(QUrl::FullyEncoded);
    return m_method.toUpper() + QLatin1Char('&') + encode(origin + (path.isEmpty() ? QStringLiteral("/") : path)) + QLatin1Char('&')
        + encode(joined.join(QLatin1Char('&')));
}

QString Signature::signingKey() const { return encode(m_consumerSecret) + QLatin1Char('&') + encode(m_tokenSecret); }

QString Signature::signatureHmacSha1() const
{
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(baseString().toUtf8(), signingKey().toUtf8(), QCryptographicHash::Sha1).toBase64());
}

} // namespace qn
