#include "feature/utils/scraper_utils.h"

namespace qn {

namespace {

// The cleaning works in place on one buffer: every pass reads ahead of where it writes, so each is
// one linear walk and nothing is allocated after the first copy.
using Char = char16_t;

bool isSpace(Char c) { return QChar(c).isSpace(); }

// "\u003C" → "<" and "\u003E" → ">" in one walk: the two never overlap (each starts with the only
// backslash it contains) and neither replacement can form the other.
qsizetype unescapeAngles(Char* s, qsizetype n)
{
    static constexpr Char tail[] = {u'u', u'0', u'0', u'3'};
    qsizetype w = 0;
    for (qsizetype r = 0; r < n;) {
        if (s[r] == u'\\' && r + 5 < n && s[r + 1] == tail[0] && s[r + 2] == tail[1] && s[r + 3] == tail[2] && s[r + 4] == tail[3]
            && (s[r + 5] == u'C' || s[r + 5] == u'E')) {
            s[w++] = s[r + 5] == u'C' ? u'<' : u'>';
            r += 6;
        } else {
            s[w++] = s[r++];
        }
    }
    return w;
}

// Removes every non-overlapping occurrence of the two-character `pattern`, left to right, as a text
// replace would: a removal never joins characters into a match of the same walk.
qsizetype removePairs(Char* s, qsizetype n, Char first, Char second)
{
    qsizetype w = 0;
    for (qsizetype r = 0; r < n;) {
        if (s[r] == first && r + 1 < n && s[r + 1] == second) {
            r += 2;
        } else {
            s[w++] = s[r++];
        }
    }
    return w;
}

// "\"" → "\"".
qsizetype unescapeQuotes(Char* s, qsizetype n)
{
    qsizetype w = 0;
    for (qsizetype r = 0; r < n;) {
        if (s[r] == u'\\' && r + 1 < n && s[r + 1] == u'"') {
            s[w++] = u'"';
            r += 2;
        } else {
            s[w++] = s[r++];
        }
    }
    return w;
}

// The rest in one walk: line feeds go; two or more whitespace characters in a row become one space
// (a single one stays as it is); whitespace between ">" and "<" goes; the ends are trimmed.
qsizetype squeeze(Char* s, qsizetype begin, qsizetype end)
{
    qsizetype w = 0;
    qsizetype r = begin;
    while (r < end) {
        if (s[r] == u'\n') {
            ++r;
            continue;
        }
        if (!isSpace(s[r])) {
            s[w++] = s[r++];
            continue;
        }
        // A run of whitespace (line feeds inside it do not count and do not end it).
        Char single = u' ';
        qsizetype count = 0;
        while (r < end && (s[r] == u'\n' || isSpace(s[r]))) {
            if (s[r] != u'\n') {
                if (count == 0)
                    single = s[r];
                ++count;
            }
            ++r;
        }
        if (count == 0)
            continue;
        const bool atStart = w == 0;
        const bool atEnd = r == end;
        const bool betweenTags = w > 0 && s[w - 1] == u'>' && r < end && s[r] == u'<';
        if (atStart || atEnd || betweenTags)
            continue;
        s[w++] = count >= 2 ? u' ' : single;
    }
    return w;
}

} // namespace

QString cleanHtml(const QString& text)
{
    QString out = text;
    Char* s = reinterpret_cast<Char*>(out.data()); // detaches: one copy
    qsizetype n = out.size();
    n = unescapeAngles(s, n);
    n = removePairs(s, n, u'\\', u'n');
    n = removePairs(s, n, u'\\', u'\\');
    n = unescapeQuotes(s, n);
    // The quotes around the whole text: one at the start and one at the end, each if present.
    qsizetype begin = 0;
    if (n > 0 && s[0] == u'"')
        begin = 1;
    if (n > begin && s[n - 1] == u'"')
        --n;
    n = squeeze(s, begin, n);
    out.truncate(n);
    return out;
}

} // namespace qn
