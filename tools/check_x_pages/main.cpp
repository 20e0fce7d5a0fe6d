// check_x_pages: runs the node's page scraper on saved X pages and prints what
// it read.
//   check_x_pages DIR [--records]
// Each *.html file of DIR is served from this machine alone (a page saved as a
// JSON string is decoded first) with its own scripts blocked, and the job
// windows may reach nothing else: the page renders offline, as it was saved.
// What the page is (a post page with its post, a follow list, a timeline)
// decides the job, which the scraper runs exactly as for a job of the channel:
// the same window, waits, injection, collector and polling. One row per page:
// the markup found, the records, how many of them have content, a time, counts
// and views, and the failure if any (X's login wall among them: a page saved
// signed out).
// --records also lists every record's fields, to check them against the page by
// eye.
#include "core/async/spawn.h"
#include "core/log/log.h"
#include "core/network/egress_guard.h"
#include "core/platform/browser_profiles.h"
#include "core/platform/path_provider.h"
#include "core/platform/platform.h"
#include "core/platform/qt_web_view_window.h"
#include "core/platform/secure_key_value_store.h"
#include "core/platform/web_engine.h"
#include "feature/node/home_controller.h"
#include "feature/node/scraper/desktop_scrap_service.h"
#include "feature/utils/desktop_webview_utils.h"

#include "saved_page_server.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <cstdio>

namespace {

using Json = nlohmann::ordered_json;

class TempPaths final : public qn::PathProvider {
public:
    explicit TempPaths(QString dir)
        : m_dir(std::move(dir))
    {
    }
    [[nodiscard]] QString applicationSupportDirectory() const override { return m_dir; }

private:
    QString m_dir;
};

// The developer switches are off, as on a user's node.
class EmptyStore final : public qn::SecureKeyValueStore {
public:
    [[nodiscard]] QCoro::Task<std::optional<QString>> read(QString, qn::StoreOptions) override { co_return std::nullopt; }
    [[nodiscard]] QCoro::Task<> write(QString, QString, qn::StoreOptions) override { co_return; }
    [[nodiscard]] QCoro::Task<> remove(QString, qn::StoreOptions) override { co_return; }
};

void pump(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// What a page is, read with the scraping script's own functions: its markup,
// and whether it shows a status page's post or a list of accounts.
const char kProbe[] = "window.checkProbe = JSON.stringify({markup: pageMarkup(), focal: "
                      "pageMarkup() === 'x-web' ? !!xwebFocalPost() : "
                      "!!document.querySelector('article[data-testid=\"tweet\"][tabindex=\"-1\"]'"
                      "), accounts: accountRows().length});";

struct Page {
    QString file;
    QUrl url;
    QString markup = QStringLiteral("?");
    QString type;
    std::optional<QString> result;
    QString failure;
};

QCoro::Task<> probe(qn::WebViewWindowService& windows, Page& page)
{
    std::shared_ptr<qn::WebViewWindow> window = co_await qn::createDesktopWebview(windows, false, false);
    window->load(page.url);
    std::optional<QString> answer;
    for (int i = 0; i < 40 && !answer; ++i) {
        co_await qn::Clock::current().sleep(std::chrono::milliseconds(250));
        if (co_await window->evaluate(QString::fromLatin1(qn::DesktopScrapService::kPageLoadedCheck)) != QStringLiteral("true"))
            continue;
        co_await window->evaluate(qn::DesktopScrapService::buildInjection(QStringLiteral("probe"), QString::fromLatin1(kProbe)));
        co_await qn::Clock::current().sleep(std::chrono::milliseconds(100));
        answer = co_await window->evaluate(QStringLiteral("window.checkProbe"));
    }
    window->close();
    const Json probed = Json::parse(answer.value_or(QStringLiteral("{}")).toStdString(), nullptr, false);
    if (probed.is_object() && probed.contains("markup"))
        page.markup = probed["markup"].is_string() ? QString::fromStdString(probed["markup"].get<std::string>()) : QStringLiteral("none");
    if (probed.is_object() && probed.value("focal", false))
        page.type = QStringLiteral("TWITTER_POST");
    else if (probed.is_object() && probed.value("accounts", 0) > 0)
        page.type = QStringLiteral("TWITTER_FOLLOW_LIST");
    else
        page.type = QStringLiteral("TWITTER_PROFILE");
}

QString shortType(const QString& type)
{
    if (type == QLatin1String("TWITTER_POST"))
        return QStringLiteral("post");
    if (type == QLatin1String("TWITTER_FOLLOW_LIST"))
        return QStringLiteral("follow list");
    return QStringLiteral("profile");
}

bool filledCount(const Json& r, const char* key) { return r.contains(key) && r[key].is_number() && r[key].get<double>() > 0; }

void printRow(std::FILE* out, const Page& page, bool listRecords)
{
    const Json records = page.result ? Json::parse(page.result->toStdString(), nullptr, false) : Json();
    int content = 0, time = 0, counts = 0, views = 0;
    const bool accounts = page.type == QLatin1String("TWITTER_FOLLOW_LIST");
    if (records.is_array()) {
        for (const Json& r : records) {
            if (!r.is_object())
                continue;
            content += accounts ? !r.value("name", std::string()).empty() : !r.value("content", std::string()).empty();
            time += r.contains("postedAt") && r["postedAt"].is_string();
            counts += filledCount(r, "likesCount") || filledCount(r, "retweetsCount") || filledCount(r, "repliesCount");
            views += filledCount(r, "viewsCount");
        }
    }
    const QString count = records.is_array() ? QString::number(records.size()) : QStringLiteral("-");
    std::fprintf(out, "| %s | %s | %s | %s | %d | %d | %d | %d | %s |\n", qPrintable(page.file), qPrintable(page.markup),
        qPrintable(shortType(page.type)), qPrintable(count), content, time, counts, views, page.failure.isEmpty() ? "" : qPrintable(page.failure));
    if (!listRecords || !records.is_array())
        return;
    for (const Json& r : records) {
        if (accounts) {
            std::fprintf(out, "|   | @%s | %s | %s |\n", r.value("username", std::string()).c_str(), r.value("name", std::string()).c_str(),
                r.value("image", std::string()).c_str());
            continue;
        }
        const auto number = [&](const char* key) { return r.contains(key) ? QString::fromStdString(r[key].dump()) : QStringLiteral("-"); };
        const auto text = [&](const char* key) {
            return r.contains(key) && r[key].is_string() ? QString::fromStdString(r[key].get<std::string>()) : QStringLiteral("null");
        };
        QString words = text("content").simplified();
        if (words.size() > 160)
            words = words.left(157) + QStringLiteral("...");
        std::fprintf(out,
            "|   | %s @%s | %s | replies %s, reposts %s, likes %s, views %s | "
            "repost %s | image %s | videos %zu | \"%s\" |\n",
            qPrintable(text("tweetId")), qPrintable(text("username")), qPrintable(text("postedAt")), qPrintable(number("repliesCount")),
            qPrintable(number("retweetsCount")), qPrintable(number("likesCount")), qPrintable(number("viewsCount")),
            r.value("isRetweet", false) ? "yes" : "no", text("image").isEmpty() ? "none" : "yes",
            r.contains("video") && r["video"].is_array() ? r["video"].size() : 0, qPrintable(words));
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qn::webEngine::prepare();
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const bool listRecords = args.contains(QStringLiteral("--records"));
    QStringList positional = args.mid(1);
    positional.removeAll(QStringLiteral("--records"));
    if (positional.size() != 1 || !QDir(positional[0]).exists()) {
        std::fputs("usage: check_x_pages DIR [--records]\n", stderr);
        return 2;
    }
    const QDir dir(positional[0]);
    const QStringList files = dir.entryList({ QStringLiteral("*.html") }, QDir::Files, QDir::Name);
    if (files.isEmpty()) {
        std::fprintf(stderr, "check_x_pages: no .html file in %s\n", qPrintable(dir.path()));
        return 2;
    }
    // The scraper's own log lines (its refusals of every outside request among
    // them) stay out of the table.
    qn::Log::setConsoleWriter([](const QString&) {});
    QTemporaryDir support;
    qn::Platform::registerPaths(std::make_shared<TempPaths>(support.path()));

    qn::tools::SavedPageServer server(dir);
    if (!server.listen()) {
        std::fputs("check_x_pages: cannot listen on 127.0.0.1\n", stderr);
        return 1;
    }
    // The pages' own host is the only one a job window may reach.
    const qn::AddressPolicy policy(QStringList { QStringLiteral("127.0.0.1:%1").arg(server.port()) });
    qn::EgressGuard::instance().setPolicy(policy);
    qn::BrowserProfiles::instance().setPolicy(policy);
    auto windows = std::make_shared<qn::QtWebViewWindowService>(policy);
    // The pages were X's: their host is X's to the scraper, whose check for X's login wall applies.
    qn::DesktopScrapService scraper(std::make_shared<EmptyStore>(), windows, policy, qn::XWeb(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.port()))));
    scraper.setWindowLimit(4);

    std::vector<Page> pages;
    for (const QString& file : files) {
        Page page;
        page.file = file;
        page.url = server.urlOf(file);
        pages.push_back(page);
    }
    int probed = 0;
    for (Page& page : pages)
        qn::spawn([](qn::WebViewWindowService& w, Page& p, int& done) -> QCoro::Task<> {
            co_await probe(w, p);
            ++done;
        }(*windows, page, probed));
    QElapsedTimer wall;
    wall.start();
    while (probed < static_cast<int>(pages.size()) && wall.elapsed() < 60000)
        pump(50);

    int ended = 0;
    for (size_t i = 0; i < pages.size(); ++i) {
        Page& page = pages[i];
        const Json message { { "function", "TWITTER_SCRAPE" }, { "type", page.type.toStdString() }, { "url", page.url.toString().toStdString() },
            { "job_id", "check-" + std::to_string(i) } };
        const qn::ScrapJob job = qn::HomeController::jobFromMessage(message, QDateTime::currentDateTime());
        qn::spawn([](qn::DesktopScrapService& s, qn::ScrapJob j, Page& p, int& done) -> QCoro::Task<> {
            const qn::JobOutcome outcome = co_await s.run(std::move(j));
            if (outcome)
                p.result = outcome->text;
            else
                p.failure = outcome.error().reason;
            ++done;
        }(scraper, job, page, ended));
    }
    while (ended < static_cast<int>(pages.size()) && wall.elapsed() < 300000)
        pump(100);
    // The last windows close five seconds after their results.
    while (scraper.runningJobs() > 0 && wall.elapsed() < 320000)
        pump(100);

    std::fputs("| page | markup | job | records | content | time | counts | views | failure |\n|---|---|---|---|---|---|---|---|---|\n", stdout);
    for (const Page& page : pages)
        printRow(stdout, page, listRecords);
    windows.reset();
    return ended == static_cast<int>(pages.size()) ? 0 : 1;
}
