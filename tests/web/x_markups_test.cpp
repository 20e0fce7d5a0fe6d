// The scraping script on X as it renders: each job kind in both of X's markups (classic and x-web),
// field by field; counts that do not depend on what the viewer did or which language the viewer
// reads X in; and a page that shows neither markup, which fails with its own outcome.
#include "x_page_fixture.h"

#include "job_pages.h"
#include "run_job.h"


namespace qn {
namespace {

using namespace std::chrono_literals;
using test::await;
using test::ScraperEngineTest;
using test::waitUntil;

class XMarkupsTest : public ScraperEngineTest {
protected:
    // The records of `call` on `path` read in `markup`.
    Json collectIn(const QString& markup, const QString& path, const QString& call, bool revealFirst = false)
    {
        const QString glue = path.contains(u'?') ? QStringLiteral("&") : QStringLiteral("?");
        const auto window = open(path + glue + QStringLiteral("markup=") + markup);
        if (revealFirst)
            await(window->evaluate(DesktopScrapService::buildInjection(QStringLiteral("p"), QStringLiteral("showHiddenComments();"))));
        return collect(window, call);
    }

    // The records of both markups are the same, field by field.
    static void expectSameRecords(const Json& classic, const Json& xweb)
    {
        ASSERT_EQ(classic.size(), xweb.size());
        for (size_t i = 0; i < classic.size(); ++i)
            for (const auto& [key, value] : classic[i].items())
                EXPECT_EQ(value, xweb[i].value(key, Json())) << "record " << i << ", " << key;
    }

    // A job of `type` at `path` of localnet's X pages, with a budget of eight polls.
    [[nodiscard]] ScrapJob jobAt(const char* type, const char* path, const QString& id) const
    {
        ScrapJob job;
        job.type = QString::fromLatin1(type);
        job.url = localnet.xWebOrigin() + QString::fromLatin1(path);
        job.jobId = id;
        job.limit = 20;
        job.scrollPauseTime = 1000;
        job.baseWaitSeconds = 8;
        return job;
    }

    // Runs `job` through the whole page scraper to its outcome (none when it has not ended in 40 s).
    // The clock runs no faster than real time (it waits while the page loads): the script's waits
    // are the page's, in real time, and the scraper's waits and polls are the clock's, so an ending
    // within the budget on the clock is one within the polls the scraper gives it.
    std::optional<JobOutcome> runToEnd(DesktopScrapService& service, const ScrapJob& job)
    {
        std::optional<JobOutcome> ended;
        test::startJob(service, job, [&ended](const JobOutcome& outcome) { ended = outcome; });
        waitUntil([&] { return ended.has_value(); }, 40000, clock.get(), 25ms, test::jobPageLoading);
        return ended;
    }

    static QStringList ids(const Json& records)
    {
        QStringList out;
        for (const auto& r : records)
            out << QString::fromStdString(r["tweetId"].get<std::string>());
        return out;
    }
};

// Count texts as X writes them in its languages, read by the script in the real engine.
TEST_F(XMarkupsTest, CountsAreReadInTheLanguageTheyAreWrittenIn)
{
    struct Row {
        const char* lang;
        const char* text;
        const char* count; // as JSON
    };
    const Row rows[] = {
        {"en", "12", "12"},
        {"en", "1,234", "1234"},
        {"en", "1.2K", "1200"},
        {"en", "12.5K", "12500"},
        {"en", "1.1k", "1100"},
        {"en", "3M", "3000000"},
        {"en", "2.5B", "2500000000"},
        {"en", "29.9K Views", "29900"},
        {"en", "13 Views", "13"},
        {"en-GB", "1,234,567", "1234567"},
        {"de", "1.234", "1234"},
        {"de", "1,2 Tsd.", "1200"},
        {"de", "1,2\u00a0Tsd.", "1200"},
        {"de", "56,7 Tsd.", "56700"},
        {"de", "3,4 Mio.", "3400000"},
        {"de", "2 Mrd.", "2000000000"},
        {"fr", "1\u202f234", "1234"},
        {"fr", "1,2\u00a0k", "1200"},
        {"fr", "3,4\u00a0M", "3400000"},
        {"es", "1,2 mil", "1200"},
        {"es", "1.234", "1234"},
        {"es", "3,4 M", "3400000"},
        {"pt", "1,2 mil", "1200"},
        {"pt", "3,4 mi", "3400000"},
        {"it", "1.234", "1234"},
        {"it", "3,4 Mln", "3400000"},
        {"ja", "1.2万", "12000"},
        {"ja", "3億", "300000000"},
        {"ja", "1,234", "1234"},
        {"zh", "4.1万", "41000"},
        {"zh", "4.1万 查看", "41000"},
        {"zh", "5,811", "5811"},
        {"zh", "1.5亿", "150000000"},
        {"ko", "1.2만", "12000"},
        {"ko", "3천", "3000"},
        {"ru", "1,2 тыс.", "1200"},
        {"ru", "3,4 млн", "3400000"},
        {"tr", "1,2 B", "1200"},
        {"tr", "3,4 Mn", "3400000"},
        {"pl", "1,2 tys.", "1200"},
        {"ar", "\u0661\u0662\u066b\u0663 ألف", "12300"},
        {"hi", "1.2 लाख", "120000"},
        // A page that names no language.
        {"", "1.5k", "1500"},
        {"", "5,811", "5811"},
        {"", "1.234.567", "1234567"},
        {"", "1,2", "1.2"},
        {"", "0", "0"},
        {"", "abc", "null"},
    };
    Json asked = Json::array();
    QStringList expected;
    for (const Row& r : rows) {
        asked.push_back({r.text, r.lang});
        expected << QString::fromLatin1(r.count);
    }
    const auto window = open(QStringLiteral("/plain"));
    await(window->evaluate(DesktopScrapService::buildInjection(QStringLiteral("v"), QStringLiteral("window.getValForTest = getVal;"))));
    ASSERT_TRUE(waitUntil([&] { return await(window->evaluate(QStringLiteral("typeof window.getValForTest"))) == QStringLiteral("function"); }));
    const QString script = QStringLiteral("JSON.stringify(%1.map((r) => window.getValForTest(r[0], r[1])))").arg(QString::fromStdString(asked.dump()));
    const QStringList read = QString::fromStdString(Json::parse(await(window->evaluate(script)).value_or(QStringLiteral("[]")).toStdString()).dump())
                                 .mid(1)
                                 .chopped(1)
                                 .split(u',');
    ASSERT_EQ(read.size(), expected.size());
    for (qsizetype i = 0; i < read.size(); ++i)
        EXPECT_EQ(read[i], expected[i]) << rows[i].lang << " \"" << rows[i].text << "\"";

    // Without a language given, the page's own: <html lang>.
    const auto german = open(QStringLiteral("/ada_quenlo?posts=1&lang=de"));
    await(german->evaluate(DesktopScrapService::buildInjection(QStringLiteral("v"), QStringLiteral("window.getValForTest = getVal;"))));
    ASSERT_TRUE(waitUntil([&] { return await(german->evaluate(QStringLiteral("typeof window.getValForTest"))) == QStringLiteral("function"); }));
    EXPECT_EQ(await(german->evaluate(QStringLiteral("JSON.stringify(['1.234', '1,5', '1,2 Tsd.'].map((t) => window.getValForTest(t)))"))),
              QStringLiteral("[1234,1.5,1200]"));
    EXPECT_EQ(await(window->evaluate(QStringLiteral("JSON.stringify(['1.5', '1,234'].map((t) => window.getValForTest(t)))"))), QStringLiteral("[1.5,1234]"));
}

TEST_F(XMarkupsTest, ProfilePostsReadTheSameInBothMarkups)
{
    const QString path = QStringLiteral("/ada_quenlo?posts=12&reposts=1&defaultpic=2&video=3&liked=4&changed=4&myreposts=5&quote=6&article=7&pinned=8&big=9");
    const Json classic = collectIn(QStringLiteral("classic"), path, QStringLiteral("getProfilePosts(20, 100);"));
    const Json xweb = collectIn(QStringLiteral("x-web"), path, QStringLiteral("getProfilePosts(20, 100);"));
    for (const Json* posts : {&classic, &xweb}) {
        SCOPED_TRACE(posts == &classic ? "classic" : "x-web");
        ASSERT_EQ(posts->size(), 12u);
        const Json& p = *posts;
        const std::string origin = localnet.xWebOrigin().toStdString();
        // The whole record of a plain post is the profile test's; here what the page varies.
        EXPECT_EQ(p[0]["tweetUrl"], "/ada_quenlo/status/1000");
        EXPECT_TRUE(p[1]["isRetweet"].get<bool>()) << "reposted by someone";
        EXPECT_EQ(p[2]["image"], "") << "a default profile picture";
        EXPECT_EQ(p[3]["video"], Json::array({origin + "/video/1003.mp4", origin + "/video/1003.webm"}));
        EXPECT_EQ(p[4]["likesCount"], 4) << "liked by the viewer, its count just gone up from 3";
        EXPECT_EQ(p[5]["retweetsCount"], 1200) << "reposted by the viewer";
        EXPECT_EQ(p[6]["content"], "Post 6 from @ada_quenlo & friends more of 1006 The post quoted by 1006") << "with the quoted post's words";
        EXPECT_EQ(p[6]["tweetId"], "1006") << "the quoting post's own id";
        EXPECT_EQ(p[7]["content"], "Article title 1007 What the article 1007 says") << "an Article";
        EXPECT_FALSE(p[8]["isRetweet"].get<bool>()) << "pinned is no repost";
        EXPECT_EQ(p[9]["repliesCount"], 1234);
        EXPECT_EQ(p[9]["retweetsCount"], 56700);
        EXPECT_EQ(p[9]["likesCount"], 1200000);
        EXPECT_EQ(p[9]["viewsCount"], 3400000);
        for (const auto& r : p)
            EXPECT_GT(r["viewsCount"].get<qint64>(), 0) << r["tweetId"];
    }
    expectSameRecords(classic, xweb);
}

TEST_F(XMarkupsTest, APostAndItsRepliesReadTheSameInBothMarkups)
{
    const QString path = QStringLiteral("/ada_quenlo/status/77?replies=5&hidden=2&spam=1");
    const Json classic = collectIn(QStringLiteral("classic"), path, QStringLiteral("getComments(20, 100);"), true);
    const Json xweb = collectIn(QStringLiteral("x-web"), path, QStringLiteral("getComments(20, 100);"), true);
    for (const Json* records : {&classic, &xweb}) {
        SCOPED_TRACE(records == &classic ? "classic" : "x-web");
        const Json& r = *records;
        EXPECT_EQ(ids(r), (QStringList{"77", "7700", "7701", "7702", "7703", "7704", "77h0", "77h1", "77s0"})) << "the Grok buttons left alone";
        ASSERT_GE(r.size(), 5u);
        EXPECT_EQ(r[0]["repliesCount"], 8);
        EXPECT_EQ(r[0]["postedAt"], "2025-03-08T10:00:00.000Z") << "the post's time, in a row of its own";
        EXPECT_EQ(r[0]["viewsCount"], 5100) << "the post's views, beside its time";
        EXPECT_EQ(r[1]["content"], "Reply 0 more of 7700 The post quoted by 7700");
        EXPECT_EQ(r[1]["tweetId"], "7700");
        EXPECT_EQ(r[1]["postedAt"], "2025-03-01T10:00:00.000Z") << "the reply's time, not the quoted post's";
        EXPECT_EQ(r[2]["likesCount"], 5) << "liked by the viewer";
        EXPECT_EQ(r[3]["retweetsCount"], 1) << "reposted by the viewer";
        EXPECT_EQ(r[4]["content"], "Article title 7703 What the article 7703 says");
    }
    expectSameRecords(classic, xweb);

    // A post whose time is in no <time> element: read from its id (x-web).
    const Json timeless = collectIn(QStringLiteral("x-web"), QStringLiteral("/ada_quenlo/status/2125578293399491003?notime=1&replies=0&hidden=0&spam=0"),
                                    QStringLiteral("getComments(20, 100);"));
    ASSERT_EQ(timeless.size(), 1u) << "a post without replies is still read";
    EXPECT_EQ(timeless[0]["postedAt"], "2026-11-25T13:12:11.138Z");
}

TEST_F(XMarkupsTest, FollowListsReadTheSameInBothMarkups)
{
    const QString path = QStringLiteral("/ada_quenlo/following?cells=150&shown=60&more=50");
    const Json classic = collectIn(QStringLiteral("classic"), path, QStringLiteral("getFollowList();"));
    const Json xweb = collectIn(QStringLiteral("x-web"), path, QStringLiteral("getFollowList();"));
    ASSERT_EQ(xweb.size(), 100u);
    EXPECT_EQ(xweb[0].dump(), Json({{"link", localnet.xWebOrigin().toStdString() + "/follower0"},
                                    {"username", "follower0"},
                                    {"name", "Follower 0"},
                                    {"image", localnet.xWebOrigin().toStdString() + "/images/follower0_normal.png"}})
                                  .dump());
    EXPECT_EQ(xweb[10]["name"], "Follower Five") << "the repeated account left out, the same link under another name kept";
    EXPECT_EQ(classic.dump(), xweb.dump());
}

// An account that reads X in German: counts written "1.234", "1,2 Tsd.", "3,4 Mio.", the repost
// line in German, and hidden replies behind German buttons, which are found by their place.
TEST_F(XMarkupsTest, AGermanAccountsCountsAndHiddenRepliesReadRight)
{
    readXAs(QString::fromLatin1("lena_berlin"));
    for (const QString& markup : {QStringLiteral("classic"), QStringLiteral("x-web")}) {
        SCOPED_TRACE(markup.toStdString());
        const auto window = open(QStringLiteral("/ada_quenlo?posts=3&big=0&reposts=2&markup=") + markup);
        const QString shown = await(window->evaluate(QStringLiteral("document.documentElement.lang + ' ' + document.body.innerText"))).value_or(QString());
        ASSERT_TRUE(shown.startsWith(QStringLiteral("de "))) << shown.left(40).toStdString();
        EXPECT_TRUE(shown.contains(QStringLiteral("1.234")) && shown.contains(QStringLiteral("1,2\u00a0Tsd.")) && shown.contains(QStringLiteral("3,4\u00a0Mio.")))
            << shown.toStdString();
        const Json posts = collect(window, QStringLiteral("getProfilePosts(20, 100);"));
        ASSERT_EQ(posts.size(), 3u);
        EXPECT_EQ(posts[0]["repliesCount"], 1234);
        EXPECT_EQ(posts[0]["retweetsCount"], 56700);
        EXPECT_EQ(posts[0]["likesCount"], 1200000);
        EXPECT_EQ(posts[0]["viewsCount"], 3400000);
        EXPECT_EQ(posts[1]["retweetsCount"], 1200);
        EXPECT_EQ(posts[1]["viewsCount"], 5100);
        EXPECT_TRUE(posts[2]["isRetweet"].get<bool>()) << "\"hat repostet\": its link to the reposting account tells";

        const auto post = open(QStringLiteral("/ada_quenlo/status/77?replies=2&hidden=2&spam=1&markup=") + markup);
        const QString buttons = await(post->evaluate(QStringLiteral("document.body.innerText"))).value_or(QString());
        ASSERT_TRUE(buttons.contains(QStringLiteral("Antworten anzeigen")) && !buttons.contains(QStringLiteral("Show"))) << buttons.toStdString();
        const Json replies = collect(post, QStringLiteral("getComments(20, 100);"));
        EXPECT_EQ(ids(replies).join(u' ').toStdString(), "77 7700 7701 77h0 77h1 77s0") << "the Grok buttons left alone";
        EXPECT_EQ(replies.back()["content"], "Probable spam 0 more of 77s0");
    }
}

// The X session has ended: X's login flow, its classic login wall, or x-web's signed-out page,
// which shows the page itself with ways to sign in instead of the account's navigation. Each ends
// the job as the lapsed session, whatever the page's language, and nothing is sent.
TEST_F(XMarkupsTest, ALapsedSessionMeetsXsWallInEitherMarkup)
{
    windows->setPageReuse(false);
    const auto probe = [&](const std::shared_ptr<WebViewWindow>& window) {
        const QString answer = await(window->evaluate(XWeb::probeScript())).value_or(QString());
        return std::pair{Json::parse(answer.toStdString(), nullptr, false), xWeb().isLoginWall(answer)};
    };
    readXAs(QString::fromLatin1("lena_berlin"));
    for (const char* markup : {"classic", "x-web"}) {
        SCOPED_TRACE(markup);
        const auto [answer, wall] = probe(open(QStringLiteral("/ada_quenlo/status/77?markup=") + QLatin1String(markup)));
        EXPECT_FALSE(wall) << "signed in: " << answer.dump();
        EXPECT_EQ(answer.value("signIn", true), false);
    }
    EXPECT_EQ(probe(open(QStringLiteral("/ada_quenlo?markup=x-web"))).first.value("account", false), true) << "x-web's navigation of the account";

    // X ends every session; X renders lena_berlin's pages in x-web, in German.
    localnet.control("DELETE", QStringLiteral("/_control/x/sessions"));
    localnet.control("PUT", QStringLiteral("/_control/x/accounts/lena_berlin"), {{"markup", "x-web"}, {"language", "de"}});
    {
        const auto window = open(QStringLiteral("/ada_quenlo?posts=3"));
        const QString page = await(window->evaluate(QStringLiteral("document.documentElement.lang + ' ' + document.querySelectorAll('div[role=\"link\"][data-href]').length"
                                                                   " + ' ' + document.body.innerText")))
                                 .value_or(QString());
        EXPECT_TRUE(page.startsWith(QStringLiteral("de 3 ")) && page.contains(QStringLiteral("Anmelden")) && !page.contains(QStringLiteral("Log in")))
            << "the page's posts, in German, with ways to sign in: " << page.left(200).toStdString();
        const auto [answer, wall] = probe(window);
        EXPECT_TRUE(wall) << answer.dump();
    }

    // The pages looked at are closed: a window left open would hold the clock as a page still loading.
    for (const auto& w : opened)
        w->close();
    opened.clear();
    DesktopScrapService service(store, windows, policy, xWeb());
    const std::pair<const char*, const char*> cases[] = {
        {"TWITTER_PROFILE", "/ada_quenlo?posts=3"},                  // x-web, the account's
        {"TWITTER_POST", "/ada_quenlo/status/77"},                   // x-web, the account's
        {"TWITTER_PROFILE", "/ada_quenlo?posts=3&markup=classic"},   // the login flow
        {"TWITTER_POST", "/ada_quenlo/status/77?markup=classic"},    // the classic wall over the post
        {"TWITTER_FOLLOW_LIST", "/ada_quenlo/following?cells=5"},    // the login flow
        {"HTML", "/ada_quenlo/status/77?lang=en"},                   // x-web in English
    };
    for (const auto& [type, path] : cases) {
        SCOPED_TRACE(path);
        const std::optional<JobOutcome> outcome = runToEnd(service, jobAt(type, path, QStringLiteral("lapsed")));
        ASSERT_TRUE(outcome.has_value()) << "the job did not end";
        ASSERT_FALSE(outcome->has_value()) << "nothing is sent: " << outcome->value().text.left(200).toStdString();
        EXPECT_EQ(outcome->error().kind, JobFailure::loginWall) << outcome->error().reason.toStdString();
    }
}

// Pages the script cannot read, through the whole page scraper: the job fails with its own
// outcome before its polls run out, and nothing is delivered.
TEST_F(XMarkupsTest, AnUnreadablePageFailsWithItsOwnOutcomeWithinItsBudget)
{
    // No closed window's page is kept: one kept would hold the clock below as a page still loading.
    windows->setPageReuse(false);
    DesktopScrapService service(store, windows, policy, xWeb());
    struct Case {
        const char* type;
        const char* path;
        JobFailure kind;
        QString reason;
    };
    const Case cases[] = {
        {"TWITTER_PROFILE", "/ada_quenlo?error=1", JobFailure::unknownLayout, QStringLiteral("unknown page layout: \"Something went wrong / X\"")},
        {"TWITTER_FOLLOW_LIST", "/ada_quenlo/following?error=1&markup=x-web", JobFailure::unknownLayout,
         QStringLiteral("unknown page layout: \"Something went wrong / X\"")},
        {"TWITTER_POST", "/ada_quenlo/status/77?gone=1", JobFailure::failed, QStringLiteral("the post was not found on its page")},
        {"TWITTER_POST", "/ada_quenlo/status/77?gone=1&markup=x-web", JobFailure::unknownLayout, QStringLiteral("unknown page layout: \"Post / X\"")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const ScrapJob job = jobAt(c.type, c.path, QStringLiteral("unreadable"));
        // Counted on the test's clock, which the scraper's waits and polls run on: on a loaded
        // machine real time stretches, the polls do not.
        const qint64 startedMs = clock->steadyMs();
        const std::optional<JobOutcome> outcome = runToEnd(service, job);
        const qint64 endedMs = clock->steadyMs() - startedMs;
        ASSERT_TRUE(outcome.has_value()) << "the job did not end";
        ASSERT_FALSE(outcome->has_value()) << "nothing is sent";
        EXPECT_EQ(outcome->error().kind, c.kind);
        EXPECT_EQ(outcome->error().reason, c.reason);
        // The window opens, waits 5 s (and 3 more for a post's second injection), then polls 8 times.
        const qint64 budgetMs = (5 + (job.type == QLatin1String("TWITTER_POST") ? 3 : 0) + job.baseWaitSeconds) * 1000;
        EXPECT_LT(endedMs, budgetMs) << "it failed before its polls would have run out";
    }
}

} // namespace
} // namespace qn
