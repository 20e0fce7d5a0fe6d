#include "feature/utils/scraper_utils.h"

namespace qn {

namespace {

// Runs of line feeds go.
QString removeLineFeeds(const QString& in)
{
    QString out;
    out.reserve(in.size());
    for (const QChar c : in)
        if (c != QLatin1Char('\n'))
            out += c;
    return out;
}

// Two or more whitespace characters in a row become one space; a single one stays as it is.
QString squeezeWhitespace(const QString& in)
{
    QString out;
    out.reserve(in.size());
    const qsizetype n = in.size();
    for (qsizetype i = 0; i < n;) {
        if (!in[i].isSpace()) {
            out += in[i++];
            continue;
        }
        qsizetype j = i;
        while (j < n && in[j].isSpace())
            ++j;
        if (j - i >= 2)
            out += QLatin1Char(' ');
        else
            out += in[i];
        i = j;
    }
    return out;
}

// ">" whitespace "<" becomes "><".
QString joinTags(const QString& in)
{
    QString out;
    out.reserve(in.size());
    const qsizetype n = in.size();
    for (qsizetype i = 0; i < n;) {
        out += in[i];
        if (in[i] == QLatin1Char('>')) {
            qsizetype j = i + 1;
            while (j < n && in[j].isSpace())
                ++j;
            if (j > i + 1 && j < n && in[j] == QLatin1Char('<')) {
                i = j; // drop the whitespace; the "<" is copied next
                continue;
            }
        }
        ++i;
    }
    return out;
}

} // namespace

QString cleanHtml(const QString& text)
{
    QString s = text;
    s.replace(QStringLiteral("\\u003C"), QStringLiteral("<"));
    s.replace(QStringLiteral("\\u003E"), QStringLiteral(">"));
    s.replace(QStringLiteral("\\n"), QString());
    s.replace(QStringLiteral("\\\\"), QString());
    s.replace(QStringLiteral("\\\""), QStringLiteral("\""));
    // The quotes around the whole text: one at the start and one at the end, each if present.
    if (s.startsWith(QLatin1Char('"')))
        s.remove(0, 1);
    if (s.endsWith(QLatin1Char('"')))
        s.chop(1);
    s = removeLineFeeds(s);
    s = squeezeWhitespace(s);
    s = joinTags(s);
    return s.trimmed();
}

} // namespace qn
