#include "feature/utils/scraper_utils.h"

namespace qn {

namespace {

// The escapes are undone in one walk over the text: each step is a small stage that passes its
// output on to the next one character at a time, holding back at most a backslash that may start a
// pair, so the chain gives what the steps one after another would give. The output is written once,
// into a buffer of the input's size, and the last step squeezes it in place.
using Char = char16_t;

bool isSpace(Char c) { return QChar(c).isSpace(); }

// The end of the chain: the output buffer.
struct Output {
    Char* out;
    qsizetype w = 0;
    void put(Char c) { out[w++] = c; }
    void flush() {}
};

// A step on a two-character pair that starts with a backslash: `second` after a backslash becomes
// `replacement` (0: the pair goes), left to right and without overlaps, as a text replace does.
template <Char second, Char replacement, typename Next>
struct BackslashPair {
    Next& next;
    bool pending = false;
    void put(Char c)
    {
        if (pending) {
            pending = false;
            if (c == second) {
                if (replacement)
                    next.put(replacement);
                return;
            }
            next.put(u'\\');
        }
        if (c == u'\\')
            pending = true;
        else
            next.put(c);
    }
    void flush()
    {
        if (pending) {
            pending = false;
            next.put(u'\\');
        }
        next.flush();
    }
};

// In this order: "\u003C" → "<" and "\u003E" → ">"; "\n" removed; "\\" removed; \" → ".
qsizetype unescape(const Char* in, qsizetype n, Char* out)
{
    Output sink{out};
    BackslashPair<u'"', u'"', Output> quotes{sink};
    BackslashPair<u'\\', 0, decltype(quotes)> backslashes{quotes};
    BackslashPair<u'n', 0, decltype(backslashes)> lineFeeds{backslashes};
    for (qsizetype r = 0; r < n;) {
        // The angle escapes are read from the text itself: the two never overlap (each starts with
        // the only backslash it contains) and neither replacement can form the other.
        if (in[r] == u'\\' && r + 5 < n && in[r + 1] == u'u' && in[r + 2] == u'0' && in[r + 3] == u'0' && in[r + 4] == u'3'
            && (in[r + 5] == u'C' || in[r + 5] == u'E')) {
            lineFeeds.put(in[r + 5] == u'C' ? u'<' : u'>');
            r += 6;
        } else {
            lineFeeds.put(in[r++]);
        }
    }
    lineFeeds.flush();
    return sink.w;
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
    QString out(text.size(), Qt::Uninitialized); // only the pages written to are touched
    Char* s = reinterpret_cast<Char*>(out.data());
    qsizetype n = unescape(reinterpret_cast<const Char*>(text.constData()), text.size(), s);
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
