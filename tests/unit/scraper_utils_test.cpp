#include "feature/utils/scraper_utils.h"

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
