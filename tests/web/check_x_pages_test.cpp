// check_x_pages on a folder of pages written here: one row per page with what the scraper read,
// the pages shown offline (their own scripts and every outside request blocked).
#include "app_fixture.h"
#include "await_advancing.h"
#include "test_http_server.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

namespace qn {
namespace {

using test::waitUntil;

// A classic timeline post the viewer liked: its like button says "unlike".
QString classicPost(const QString& outside)
{
    // The %1 is the origin the image is loaded from, so showing the post already tempts the
    // browser to make an outside request. Counts sit in nested spans as X shortens them: 1.5K
    // under "unlike" must come out as 1500 likes, and 2M as 2000000 views. The aria-label holds no
    // number, so the views can only come from the link's text.
    return QStringLiteral("<div data-testid=\"cellInnerDiv\"><article data-testid=\"tweet\" tabindex=\"0\">"
                          "<a href=\"/ada/status/11\"><time datetime=\"2026-12-01T08:00:00.000Z\">1h</time></a>"
                          "<div data-testid=\"tweetText\"><span>A post</span></div><img src=\"%1/media/11.jpg\">"
                          "<div role=\"group\"><button data-testid=\"reply\"><div><div></div><div><span><span><span>2</span></span></span></div></div></button>"
                          "<button data-testid=\"retweet\"><div><div></div><div><span><span><span>3</span></span></span></div></div></button>"
                          "<button data-testid=\"unlike\"><div><div></div><div><span><span><span>1.5K</span></span></span></div></div></button>"
                          "<a href=\"/ada/status/11/analytics\" aria-label=\"LABEL\"><span>2M</span></a></div></article></div>")
        .arg(outside);
}

// Writes five pages and one stray file, runs the tool on the folder as a separate process, then
// checks its printed table by position. The letters that start the file names fix the row order,
// so a new page shifts the indexes below.
TEST(CheckXPagesTest, EachSavedPageGetsItsRowOffline)
{
    test::TestHttpServer outside; // what the pages ask for elsewhere: nothing may reach it
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A failed ASSERT in here leaves only the lambda, not the test. The file closes as the lambda
    // returns, so its bytes are on disk before the tool starts.
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    // Filled in before it goes into the page's %2, since the origin is known only once the server
    // is up.
    const QString post = classicPost(outside.origin());
    // The page's own script would take the post away, and fetch a script from elsewhere.
    const QString page = QStringLiteral("<!doctype html><html lang=\"en\"><head><title>Ada / X</title><script src=\"%1/bundle.js\"></script></head><body>%2"
                                        "<script>document.body.innerHTML = '';</script></body></html>")
                             .arg(outside.origin(), post);
    // Had the page's script run, the body would be empty, so the one record expected below also
    // shows that scripts were blocked.
    write(QStringLiteral("a_classic.html"), page.toUtf8());
    // The same page as one JSON string, quotes and escapes included; its row must match the first
    // one but for the name.
    write(QStringLiteral("b_quoted.html"), QByteArray::fromStdString(nlohmann::json(page.toStdString()).dump()));
    // This markup has no time element, so the post's time has to come from its status id.
    write(QStringLiteral("c_xweb.html"), QByteArrayLiteral("<main><div role=\"link\" data-href=\"/bo/status/2125578293399491003\"><article>"
                                                            "<div dir=\"auto\" lang=\"en\">Hello</div><div role=\"group\">"
                                                            "<div data-engagement-action=\"reply\"><a href=\"/compose\">4</a></div>"
                                                            "<div data-engagement-action=\"like\"><button>1.1k</button></div>"
                                                            "<a href=\"/bo/status/2125578293399491003/analytics\">83k</a></div></article></div></main>"));
    write(QStringLiteral("d_consent.html"), QByteArrayLiteral("<!doctype html><html><head><title>Before you continue</title></head><body><form><button>Accept</button></form></body></html>"));
    // Saved signed out: x-web shows the post with a way to sign in, and no account's navigation.
    write(QStringLiteral("e_signed_out.html"), QByteArrayLiteral("<nav><a href=\"/explore\">Explore</a></nav><main><div role=\"link\" data-href=\"/bo/status/2\"><article>"
                                                                  "<div dir=\"auto\" lang=\"en\">Hello</div></article></div></main>"
                                                                  "<div><a href=\"/i/flow/login?redirect_after_login=%2Fbo\">Log in</a></div>"));
    // Must be passed over: a row for it would make seven.
    write(QStringLiteral("notes.txt"), QByteArrayLiteral("not a page"));

    QProcess tool;
    tool.start(QStringLiteral(QUENLO_CHECK_X_PAGES), {dir.path(), QStringLiteral("--records")});
    ASSERT_TRUE(tool.waitForStarted());
    // Output and exit code are read only after the process has ended, so the table is whole.
    ASSERT_TRUE(waitUntil([&] { return tool.state() == QProcess::NotRunning; }, 120000));
    const QString table = QString::fromUtf8(tool.readAllStandardOutput());
    // Pages that can't be read are rows with a failure, not a failed run, so the exit code stays 0
    // here.
    EXPECT_EQ(tool.exitCode(), 0) << QString::fromUtf8(tool.readAllStandardError()).right(2000).toStdString();

    // Keeps the header and page rows; the lines that --records adds start with "|   |" and are
    // left out.
    QStringList rows;
    for (const QString& line : table.split(u'\n'))
        if (line.startsWith(QStringLiteral("| ")) && !line.startsWith(QStringLiteral("|   |")))
            rows << line;
    // An ASSERT, because the checks below index rows 0 to 5.
    ASSERT_EQ(rows.size(), 6) << table.toStdString(); // the header and five pages
    EXPECT_EQ(rows[0], QStringLiteral("| page | markup | job | records | content | time | counts | views | failure |"));
    EXPECT_EQ(rows[1], QStringLiteral("| a_classic.html | classic | profile | 1 | 1 | 1 | 1 | 1 |  |"));
    EXPECT_EQ(rows[2], QStringLiteral("| b_quoted.html | classic | profile | 1 | 1 | 1 | 1 | 1 |  |")) << "decoded from its JSON string";
    EXPECT_EQ(rows[3], QStringLiteral("| c_xweb.html | x-web | profile | 1 | 1 | 1 | 1 | 1 |  |"));
    EXPECT_EQ(rows[4], QStringLiteral("| d_consent.html | none | profile | - | 0 | 0 | 0 | 0 | unknown page layout: \"Before you continue\" |"));
    // The page does hold a post, yet the login link without account navigation makes it a wall,
    // and no record is counted.
    EXPECT_EQ(rows[5], QStringLiteral("| e_signed_out.html | x-web | profile | - | 0 | 0 | 0 | 0 | X's login wall |"));
    // The records as listed: the liked post's likes, the x-web post's time from its id.
    EXPECT_TRUE(table.contains(QStringLiteral("|   | 11 @ada | 2026-12-01T08:00:00.000Z | replies 2, reposts 3, likes 1500, views 2000000 |"))) << table.toStdString();
    // The id shifted right by 22 bits is 506777356481 ms; added to X's id epoch, 1288834974657, it
    // gives 1795612331138, which is 13:12:11.138. The page has no repost button, which reads as 0.
    EXPECT_TRUE(table.contains(QStringLiteral("|   | 2125578293399491003 @bo | 2026-11-25T13:12:11.138Z | replies 4, reposts 0, likes 1100, views 83000 |")))
        << table.toStdString();
    // The first two pages both name a script and an image on this server, so a single leak from
    // either would show.
    EXPECT_TRUE(outside.requests.isEmpty()) << outside.requests.size() << " requests left the pages, the first for "
                                           << (outside.requests.isEmpty() ? std::string() : outside.requests.first().target.toStdString());
}

} // namespace
} // namespace qn
