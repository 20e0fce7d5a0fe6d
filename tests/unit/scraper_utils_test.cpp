/*
 * Checks cleanHtml(), which turns an escaped, quoted page text into plain markup. A table fixes
 * the result of single rules, two large inputs cover size, and random texts compare it with a
 * reference kept here. The reference applies its steps one after another, each on the result of
 * the one before, so the order of the steps is part of the expected behaviour.
 */
#include "feature/utils/scraper_utils.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace qn {
namespace {

TEST(CleanHtmlTest, Cases)
{
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("\"a\\n   b\""), QStringLiteral("a b")},
        {QStringLiteral("x  \n  y"), QStringLiteral("x y")},
        {QStringLiteral("<p>one two</p>\n    <p>three</p>"), QStringLiteral("<p>one two</p><p>three</p>")},
        {QStringLiteral("\\u003Cdiv class=\\\"c\\\"\\u003Ehi\\u003C/div\\u003E"), QStringLiteral("<div class=\"c\">hi</div>")},
        {QStringLiteral("a\\\\b"), QStringLiteral("ab")},                   // a doubled backslash goes
        {QStringLiteral("a\\\\nb"), QStringLiteral("a\\b")},                // "\n" goes first, then no pair is left
        {QStringLiteral("\"\"quoted\"\""), QStringLiteral("\"quoted\"")},   // one quote at each end only
        {QStringLiteral("a\tb"), QStringLiteral("a\tb")},                   // a single whitespace stays
        {QStringLiteral("a \t b"), QStringLiteral("a b")},
        {QStringLiteral("<b> x </b>"), QStringLiteral("<b> x </b>")},       // text between tags keeps its spaces
        {QStringLiteral(">\t<"), QStringLiteral("><")},
        {QStringLiteral("   padded   "), QStringLiteral("padded")},
        {QString(), QString()},
        {QStringLiteral("\""), QString()},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(cleanHtml(in), out) << in.toStdString();
}

TEST(CleanHtmlTest, LargePagesKeepTheirMarkup)
{
    QString page = QStringLiteral("\"");
    // For round 7 the inner text ends as " item 7 ": removing the escape leaves two spaces after
    // "item", which shrink to one. The four spaces after the closing tag shrink too, and the one
    // left is dropped before the next "<".
    for (int i = 0; i < 50000; ++i)
        page += QStringLiteral("\\u003Cdiv data-i=\\\"%1\\\"\\u003E  item \\n %1 \\u003C/div\\u003E\\n    ").arg(i);
    page += QLatin1Char('"');
    const QString cleaned = cleanHtml(page);
    EXPECT_TRUE(cleaned.startsWith(QStringLiteral("<div data-i=\"0\"> item 0 </div><div data-i=\"1\">")));
    EXPECT_TRUE(cleaned.endsWith(QStringLiteral("<div data-i=\"49999\"> item 49999 </div>")));
    EXPECT_EQ(cleaned.count(QStringLiteral("<div ")), 50000);
}

} // namespace
} // namespace qn

namespace qn {
namespace {

// The cleaning as a chain of text replacements, step by step: the reference the linear version must
// match character for character.
QString cleanHtmlByReplacing(const QString& text)
{
    QString s = text;
    s.replace(QStringLiteral("\\u003C"), QStringLiteral("<"));
    s.replace(QStringLiteral("\\u003E"), QStringLiteral(">"));
    // The order shows on two backslashes and an n: this step takes the second backslash with the n
    // and leaves one backslash. Removing pairs first would leave the n.
    s.replace(QStringLiteral("\\n"), QString());
    s.replace(QStringLiteral("\\\\"), QString());
    s.replace(QStringLiteral("\\\""), QStringLiteral("\""));
    // Whitespace is trimmed only at the end, so a quote behind a leading space stays. A lone quote
    // is gone before the second check, which then sees empty text.
    if (s.startsWith(QLatin1Char('"')))
        s.remove(0, 1);
    if (s.endsWith(QLatin1Char('"')))
        s.chop(1);
    // Line feeds go before runs are measured, so one alone between two letters leaves no gap.
    s.remove(QLatin1Char('\n'));
    QString squeezed;
    for (qsizetype i = 0; i < s.size();) {
        if (!s[i].isSpace()) {
            squeezed += s[i++];
            continue;
        }
        qsizetype j = i;
        while (j < s.size() && s[j].isSpace())
            ++j;
        // A run of one keeps its own character, so a single tab stays a tab.
        squeezed += j - i >= 2 ? QChar(u' ') : s[i];
        i = j;
    }
    QString joined;
    for (qsizetype i = 0; i < squeezed.size();) {
        joined += squeezed[i];
        if (squeezed[i] == QLatin1Char('>')) {
            qsizetype j = i + 1;
            while (j < squeezed.size() && squeezed[j].isSpace())
                ++j;
            // Whitespace is dropped only between ">" and "<"; i then stands on the "<", which the
            // next pass appends.
            if (j > i + 1 && j < squeezed.size() && squeezed[j] == QLatin1Char('<')) {
                i = j;
                continue;
            }
        }
        ++i;
    }
    return joined.trimmed();
}

TEST(CleanHtmlTest, AgreesWithTheStepByStepReplacementsOnRandomTexts)
{
    // Texts made of the pieces that interact: escapes, backslashes, quotes, whitespace, tags.
    const QStringList pieces{QStringLiteral("\\"), QStringLiteral("u003C"), QStringLiteral("u003E"), QStringLiteral("n"), QStringLiteral("\""),
                             QStringLiteral(" "), QStringLiteral("\t"), QStringLiteral("\n"), QStringLiteral(">"), QStringLiteral("<"),
                             QStringLiteral("a"), QStringLiteral("\\u003C"), QStringLiteral("\\n"), QStringLiteral("\\\\"), QStringLiteral("\u00A0")};
    // The fixed seed repeats the same texts in each run, so a failure can be reproduced. The shift
    // drops the low bits, which repeat quickly in this kind of generator.
    quint32 seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int round = 0; round < 20000; ++round) {
        QString text;
        const int length = static_cast<int>(next() % 24);
        for (int i = 0; i < length; ++i)
            text += pieces[static_cast<qsizetype>(next() % pieces.size())];
        ASSERT_EQ(cleanHtml(text), cleanHtmlByReplacing(text)) << "input: " << text.toStdString();
    }
}

TEST(CleanHtmlTest, LongRunsOfEscapedLineFeedsAreLinear)
{
    // Twenty million characters of "\n" escapes: all removed, in one walk per step.
    const QString text = QStringLiteral("\\n").repeated(10'000'000) + QStringLiteral("<p>end</p>");
    EXPECT_EQ(cleanHtml(text), QStringLiteral("<p>end</p>"));
}

} // namespace
} // namespace qn
