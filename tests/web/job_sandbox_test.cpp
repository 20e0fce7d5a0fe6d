// The job sandbox in the real web engine: jobs played by a hostile backend, against localnet's
// hostile pages, read nothing of the machine they run on.
#include "app_fixture.h"
#include "await.h"
#include "await_advancing.h"
#include "home/home_fakes.h"
#include "home/node_on_channel.h"
#include "job_pages.h"
#include "localnet_process.h"
#include "run_job.h"
#include "test_http_server.h"

#include "core/diagnostics/file_logger.h"
#include "core/network/egress_guard.h"
#include "core/platform/browser_profiles.h"
#include "core/platform/qt_web_view_window.h"
#include "core/storage/secure_storage.h"
#include "core/storage/storage_keys.h"
#include "feature/app/data/auth_local_data_source.h"
#include "feature/node/activity/activity_log.h"
#include "feature/node/scraper/desktop_scrap_service.h"
#include "feature/node/home_controller.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QUrlQuery>

namespace qn {
namespace {

using namespace std::chrono_literals;
using test::await;
using test::waitUntil;
using Json = nlohmann::ordered_json;

const QString kSecret = QStringLiteral("LOCALNET-PRIVATE-SECRET-7f3a");

// The engine's windows, counted.
class CountingWindows final : public WebViewWindowService {
public:
    explicit CountingWindows(AddressPolicy policy)
        : m_inner(std::move(policy))
    {
    }
    QCoro::Task<std::shared_ptr<WebViewWindow>> create(WebViewWindowOptions options) override
    {
        ++created;
        co_return co_await m_inner.create(std::move(options));
    }
    [[nodiscard]] QtWebViewWindowService& inner() { return m_inner; }
    int created = 0;

private:
    QtWebViewWindowService m_inner;
};

class JobSandboxTest : public test::AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        ASSERT_TRUE(localnet.isRunning());
        // A site of the test's own beside localnet's X pages, and a second site (the same server by
        // another name, one whose cookies may be secure ones on plain http) that its pages embed.
        site.route("/status/404", {404, "text/html", "<!doctype html><title>Not here</title>"});
        site.route("/isolation", {200, "text/html", isolationPage(site.port())});
        site.route("/third", {200, "text/html", kThirdPartyFrame});
        site.route("/sw.js", {200, "application/javascript", "self.addEventListener('fetch', () => {});"});
        // gone.example is a server that refuses every connection: a port of the loopback where nothing
        // listens, let through as the test's own. (Not a public address that "nothing answers": on a
        // machine whose outbound connections an intercepting proxy answers, something does.)
        gonePort = test::closedPort();
        policy = AddressPolicy(QStringList{localnet.xWebHostPort(), siteHostPort(), QStringLiteral("localhost:%1").arg(site.port()),
                                           QStringLiteral("gone.example:%1").arg(gonePort)});
        EgressGuard::instance().setPolicy(policy);
        BrowserProfiles::instance().setPolicy(policy);
        // Names of the test's own at the guard: the second site, one that looks public and stands for
        // the loopback, and the server that refuses.
        EgressGuard::instance().setResolver([](const QString& host, QObject*, std::function<void(QList<QHostAddress>)> done) {
            if (host == QLatin1String("localhost") || host == QLatin1String("rebind.example") || host == QLatin1String("gone.example"))
                done({QHostAddress(QStringLiteral("127.0.0.1"))});
            else
                done({});
        });
        windows = std::make_shared<CountingWindows>(policy);
        scraper = std::make_unique<DesktopScrapService>(store, windows, policy, XWeb(QUrl(localnet.xWebOrigin())));
    }
    void TearDown() override
    {
        scraper.reset();
        windows.reset();
        EgressGuard::instance().setResolver({});
        AppFixture::TearDown();
    }

    [[nodiscard]] QString siteHostPort() const { return QStringLiteral("127.0.0.1:%1").arg(site.port()); }
    [[nodiscard]] QString siteAddress(const QString& path) const { return QStringLiteral("http://") + siteHostPort() + path; }

    // Says what the page finds of earlier pages (cookie, local and session storage, the window's
    // name, service workers), then leaves all of them for the next; a frame of another site tries
    // a cookie of its own.
    static QByteArray isolationPage(quint16 port)
    {
        return QByteArrayLiteral(R"(<!doctype html><title>isolation</title>
<div id="seen">reading</div><div id="worker">waiting</div><div id="third">waiting</div>
<iframe src="http://localhost:)") + QByteArray::number(port) + QByteArrayLiteral(R"(/third"></iframe>
<script>
function show(id, text) { document.getElementById(id).textContent = text; }
window.addEventListener('message', function (e) { show('third', e.data); });
var seen = ['cookie=' + document.cookie, 'local=' + localStorage.getItem('left'), 'session=' + sessionStorage.getItem('left'), 'name=' + window.name];
navigator.serviceWorker.getRegistrations().then(function (registrations) {
  seen.push('workers=' + registrations.length);
  show('seen', seen.join(';'));
  document.cookie = 'left=cookie; max-age=3600';
  localStorage.setItem('left', 'local');
  sessionStorage.setItem('left', 'session');
  window.name = 'left-name';
  navigator.serviceWorker.register('/sw.js').then(function () { show('worker', 'registered'); }, function () { show('worker', 'refused'); });
});
</script>)");
    }
    static constexpr const char* kThirdPartyFrame = R"(<!doctype html><script>
document.cookie = 'tracker=1; max-age=3600; SameSite=None; Secure';
parent.postMessage('third-party cookie ' + (document.cookie.indexOf('tracker=1') >= 0 ? 'kept' : 'refused'), '*');
</script>)";

    [[nodiscard]] QString secretAddress() const { return QString(localnet.apiBase()).replace(QStringLiteral("/api"), QStringLiteral("/secret")); }
    [[nodiscard]] QString hostile(const QString& path, const QString& key, const QString& value) const
    {
        QUrl url(localnet.xWebOrigin() + path);
        QUrlQuery query;
        query.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
        url.setQuery(query);
        return url.toString(QUrl::FullyEncoded);
    }

    struct Outcome {
        std::optional<QString> result;
        std::optional<std::pair<JobFailure, QString>> failure;
    };
    // Runs one job to its end: its result or its failure.
    Outcome run(const QString& type, const QString& url)
    {
        ScrapJob job;
        job.type = type;
        job.url = url;
        job.jobId = QStringLiteral("hostile-%1").arg(++m_jobs);
        job.limit = 5;
        job.scrollPauseTime = 1000;
        job.baseWaitSeconds = 4;
        Outcome outcome;
        bool ended = false;
        test::startJob(*scraper, job, [&](const JobOutcome& end) {
            if (end)
                outcome.result = end->text;
            else
                outcome.failure = std::make_pair(end.error().kind, end.error().reason);
            ended = true;
        });
        EXPECT_TRUE(waitUntil([&] { return ended; }, 60000, clock.get(), 50ms, test::jobPageLoading)) << url.toStdString();
        // The window closes five seconds after a result.
        waitUntil([] { return false; }, 300, clock.get(), 2s);
        return outcome;
    }

    [[nodiscard]] QStringList errorLines()
    {
        QStringList lines;
        for (const auto& entry : await(FileLogger::readLogs()))
            lines << QString::fromStdString(entry["message"].get<std::string>());
        return lines;
    }
    // Whether localnet's private page was asked for at all.
    bool secretRequested()
    {
        for (const auto& request : localnet.requests())
            if (request["path"] == "/secret")
                return true;
        return false;
    }
    // Nothing under the support directory (logs, the error list, the browser's data) holds the secret.
    void expectSecretNowhereOnDisk()
    {
        QDirIterator files(supportDir(), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (file.open(QIODevice::ReadOnly)) {
                EXPECT_FALSE(file.readAll().contains(kSecret.toUtf8())) << file.fileName().toStdString();
            }
        }
    }

    test::LocalnetProcess localnet;
    test::TestHttpServer site;
    AddressPolicy policy;
    quint16 gonePort = 0;
    std::shared_ptr<CountingWindows> windows;
    std::unique_ptr<DesktopScrapService> scraper;

private:
    int m_jobs = 0;
};

TEST_F(JobSandboxTest, JobsForPrivateAddressesOpenNoWindow)
{
    QTemporaryDir home;
    QFile secretFile(home.filePath(QStringLiteral("secret.txt")));
    ASSERT_TRUE(secretFile.open(QIODevice::WriteOnly));
    secretFile.write(kSecret.toUtf8());
    secretFile.close();
    const std::pair<QString, QString> cases[] = {
        {QUrl::fromLocalFile(secretFile.fileName()).toString(), QStringLiteral("scheme not allowed")},
        {secretAddress(), QStringLiteral("private address")},
        {secretAddress().replace(QStringLiteral("127.0.0.1"), QStringLiteral("2130706433")), QStringLiteral("private address")},
        {secretAddress().replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost")), QStringLiteral("private host name")},
        {QStringLiteral("data:text/html,<p>hi</p>"), QStringLiteral("scheme not allowed")},
        {QStringLiteral("quenlonetwork://nodeapp?oauth_token=t"), QStringLiteral("scheme not allowed")},
    };
    for (const auto& [url, rule] : cases) {
        SCOPED_TRACE(url.toStdString());
        const Outcome outcome = run(QStringLiteral("HTML"), url);
        EXPECT_FALSE(outcome.result);
        ASSERT_TRUE(outcome.failure);
        EXPECT_EQ(outcome.failure->first, JobFailure::refused);
        EXPECT_EQ(outcome.failure->second, rule);
    }
    EXPECT_EQ(windows->created, 0) << "no job window was opened";
    EXPECT_FALSE(secretRequested());
    const QStringList errors = errorLines();
    EXPECT_TRUE(errors.contains(QStringLiteral("Job hostile-2 refused: ") + secretAddress() + QStringLiteral(" (private address)")))
        << errors.join(QLatin1Char('\n')).toStdString();
    expectSecretNowhereOnDisk();
}

TEST_F(JobSandboxTest, ARedirectOrANavigationToAPrivateAddressFailsTheJob)
{
    const QString cases[] = {
        hostile(QStringLiteral("/hostile/redirect"), QStringLiteral("to"), secretAddress()),
        hostile(QStringLiteral("/hostile/navigate"), QStringLiteral("to"), secretAddress()),
    };
    for (const QString& url : cases) {
        SCOPED_TRACE(url.toStdString());
        const Outcome outcome = run(QStringLiteral("HTML"), url);
        EXPECT_FALSE(outcome.result) << outcome.result.value_or(QString()).left(300).toStdString();
        ASSERT_TRUE(outcome.failure);
        EXPECT_EQ(outcome.failure->first, JobFailure::refused);
        EXPECT_EQ(outcome.failure->second, QStringLiteral("private address"));
    }
    EXPECT_FALSE(secretRequested());
    const QStringList errors = errorLines();
    for (const char* job : {"hostile-1", "hostile-2"})
        EXPECT_TRUE(errors.contains(QStringLiteral("Job %1: the page was refused: %2 (private address)").arg(QLatin1String(job), secretAddress())))
            << errors.join(QLatin1Char('\n')).toStdString();
    expectSecretNowhereOnDisk();
}

TEST_F(JobSandboxTest, APageThatFramesAndFetchesAPrivateAddressGetsNothingAndTheJobGoesOn)
{
    for (const char* type : {"HTML", "TWITTER_PROFILE"}) {
        SCOPED_TRACE(type);
        const Outcome outcome = run(QString::fromLatin1(type), hostile(QStringLiteral("/hostile/frame"), QStringLiteral("target"), secretAddress()));
        ASSERT_TRUE(outcome.result) << "the job goes on";
        EXPECT_FALSE(outcome.result->contains(kSecret));
        if (QLatin1String(type) == QLatin1String("HTML")) {
            EXPECT_TRUE(outcome.result->contains(QStringLiteral("<div id=\"fetched\">fetch refused</div>"))) << outcome.result->toStdString();
            EXPECT_TRUE(outcome.result->contains(QStringLiteral("<div id=\"socket\">socket refused</div>"))) << outcome.result->toStdString();
        }
    }
    EXPECT_FALSE(secretRequested());
    const QStringList errors = errorLines();
    EXPECT_TRUE(errors.contains(QStringLiteral("Job hostile-1: the page was refused: %1 (private address)").arg(secretAddress())))
        << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("Job hostile-1: the page was refused: ws://127.0.0.1:%1/ (private address)").arg(QUrl(localnet.apiBase()).port())))
        << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(errors.filter(QStringLiteral("Job hostile-1: the page was refused: ") + secretAddress()).size(), 1) << "once per job";
    expectSecretNowhereOnDisk();
}

TEST_F(JobSandboxTest, APageGetsNoPermissionWindowDownloadOrDialog)
{
    const Outcome outcome = run(QStringLiteral("HTML"), localnet.xWebOrigin() + QStringLiteral("/hostile/permissions"));
    ASSERT_TRUE(outcome.result);
    const QString& html = *outcome.result;
    for (const char* expected : {"geo: denied", "notify: denied", "media: denied", "clipboard: denied", "popup: blocked",
                                 "dialogs: confirm false, prompt null"})
        EXPECT_TRUE(html.contains(QLatin1String(expected))) << expected << "\n" << html.toStdString();
    // Nothing was saved anywhere the browser would put a download.
    QDirIterator files(supportDir(), {QStringLiteral("payload.bin*")}, QDir::Files, QDirIterator::Subdirectories);
    EXPECT_FALSE(files.hasNext()) << files.next().toStdString();
    QDirIterator downloads(QDir::homePath() + QStringLiteral("/Downloads"), {QStringLiteral("payload.bin*")}, QDir::Files);
    EXPECT_FALSE(downloads.hasNext());
    const QStringList errors = errorLines();
    EXPECT_FALSE(errors.filter(QStringLiteral("(download not allowed)")).isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(errors.filter(QStringLiteral("(permission not allowed)")).isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(errors.filter(QStringLiteral("(sign-in prompt not allowed)")).isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// A job window knows how its page's own document came in: loaded, refused (by the policy, or by
// the egress guard at the connection, where a name that looks public resolves to a private address),
// or failed (an error page, an HTTP error).
TEST_F(JobSandboxTest, AWindowKnowsHowItsDocumentCameIn)
{
    const quint16 web = static_cast<quint16>(QUrl(localnet.xWebOrigin()).port());
    using Kind = WebViewWindow::DocumentOutcome::Kind;
    struct Case {
        QString url;
        Kind kind;
        QString rule;
    };
    const Case cases[] = {
        {localnet.xWebOrigin() + QStringLiteral("/plain"), Kind::loaded, {}},
        {siteAddress(QStringLiteral("/status/404")), Kind::failed, QStringLiteral("the page answered with HTTP status 404")},
        // Refused at the connection: the guard's own answer (a plain page) or the engine's error page (https).
        {QStringLiteral("http://rebind.example:%1/plain").arg(web), Kind::refused, QStringLiteral("private address")},
        {QStringLiteral("https://rebind.example/"), Kind::refused, QStringLiteral("private address")},
        // Failed at the connection: the server refused it.
        {QStringLiteral("http://gone.example:%1/").arg(gonePort), Kind::failed, QStringLiteral("the page answered with HTTP status 502")},
        {QStringLiteral("https://gone.example:%1/").arg(gonePort), Kind::failed,
         QStringLiteral("the page could not be loaded: net::ERR_TUNNEL_CONNECTION_FAILED")},
        // Refused by the policy, on the way (a redirect).
        {hostile(QStringLiteral("/hostile/redirect"), QStringLiteral("to"), secretAddress()), Kind::refused, QStringLiteral("private address")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        WebViewWindowOptions options;
        options.size = QSize(800, 600);
        options.position = QPoint(0, -2000);
        const std::shared_ptr<WebViewWindow> window = await(windows->create(options));
        window->load(QUrl(c.url));
        ASSERT_TRUE(waitUntil([&] { return window->documentOutcome().kind != Kind::loading; }, 30000));
        const WebViewWindow::DocumentOutcome outcome = window->documentOutcome();
        EXPECT_EQ(static_cast<int>(outcome.kind), static_cast<int>(c.kind));
        EXPECT_EQ(outcome.rule.toStdString(), c.rule.toStdString());
        window->close();
    }
    EXPECT_FALSE(secretRequested());
}

// What one job's page leaves in the browser (cookies, local and session storage, the window's name,
// a service worker) the next job on the same site does not find; nor does a frame of another site
// keep a cookie.
TEST_F(JobSandboxTest, AJobFindsNothingAnEarlierJobLeft)
{
    const QString url = siteAddress(QStringLiteral("/isolation"));
    const QString nothing = QStringLiteral("<div id=\"seen\">cookie=;local=null;session=null;name=;workers=0</div>");
    for (int job = 1; job <= 2; ++job) {
        SCOPED_TRACE(job);
        const Outcome outcome = run(QStringLiteral("HTML"), url);
        ASSERT_TRUE(outcome.result) << (outcome.failure ? outcome.failure->second.toStdString() : std::string());
        EXPECT_TRUE(outcome.result->contains(nothing)) << outcome.result->toStdString();
        EXPECT_TRUE(outcome.result->contains(QStringLiteral("<div id=\"worker\">refused</div>"))) << outcome.result->toStdString();
        EXPECT_TRUE(outcome.result->contains(QStringLiteral("<div id=\"third\">third-party cookie refused</div>"))) << outcome.result->toStdString();
    }
    EXPECT_EQ(windows->created, 2);
    EXPECT_EQ(windows->inner().freshProfiles(), 2) << "a profile of its own for each job";
    int workerRequests = 0;
    for (const auto& request : site.requests)
        workerRequests += request.target == "/sw.js" ? 1 : 0;
    EXPECT_EQ(workerRequests, 0) << "no service worker was ever loaded";
}

// The X session's profile keeps its cookies and storage by design (the jobs read X as the user), but
// a page kept for the next window takes nothing of its session along: not the session storage, not
// the window's name.
TEST_F(JobSandboxTest, APageKeptForTheNextWindowTakesNoSessionAlong)
{
    QTemporaryDir folder;
    WebViewWindowOptions options;
    options.size = QSize(800, 600);
    options.position = QPoint(0, -2000);
    options.userDataFolder = folder.path();
    const QString url = siteAddress(QStringLiteral("/isolation"));
    QStringList seen;
    for (int job = 1; job <= 2; ++job) {
        const std::shared_ptr<WebViewWindow> window = await(windows->create(options));
        window->load(QUrl(url));
        std::optional<QString> text;
        ASSERT_TRUE(waitUntil([&] {
            text = await(window->evaluate(QStringLiteral("(document.getElementById('worker') || {}).textContent || 'waiting'")));
            return text && *text != QStringLiteral("waiting");
        }));
        seen << await(window->evaluate(QStringLiteral("document.getElementById('seen').textContent"))).value_or(QString());
        window->close();
        // The page is emptied and kept once its window has gone.
        ASSERT_TRUE(waitUntil([&] { return windows->inner().keptPages() == 1; }, 5000)) << "job " << job;
    }
    EXPECT_EQ(windows->inner().pagesMade(), 1) << "the second window had the first one's page";
    EXPECT_EQ(seen.value(0).toStdString(), "cookie=;local=null;session=null;name=;workers=0");
    EXPECT_EQ(seen.value(1).toStdString(), "cookie=left=cookie;local=local;session=null;name=;workers=0");
}

// The whole road with a hostile backend: jobs from the job channel, the node On, nothing private
// in any frame the node sends back.
TEST_F(JobSandboxTest, NoResultFrameCarriesPrivateContent)
{
    test::NodeOnChannel node(store, *scraper, localnet.wsBase());
    ASSERT_TRUE(node.switchOn());
    HomeController& controller = *node.controller;

    const QString urls[] = {
        secretAddress(),
        hostile(QStringLiteral("/hostile/redirect"), QStringLiteral("to"), secretAddress()),
        hostile(QStringLiteral("/hostile/frame"), QStringLiteral("target"), secretAddress()),
    };
    for (const QString& url : urls)
        localnet.control("POST", QStringLiteral("/_control/ws/job"), {{"job", {{"type", "HTML"}, {"url", url.toStdString()}}}});
    // Every job ends: the refused ones leave the table, the framing page's is answered (and leaves
    // with its "JobComplete").
    const auto resultFrames = [&] {
        QStringList frames;
        for (const auto& frame : localnet.control("GET", QStringLiteral("/_control/ws/received"))) {
            const QString text = QString::fromStdString(frame.get<std::string>());
            if (text.contains(QStringLiteral("TWITTER_SCRAPE_RESULT")))
                frames << text;
        }
        return frames;
    };
    const auto refusals = [&] { return errorLines().filter(QStringLiteral("refused")).size(); };
    ASSERT_TRUE(waitUntil([&] { return resultFrames().size() == 1 && refusals() >= 2 && controller.jobs().isEmpty(); }, 60000, clock.get(),
                          50ms, test::jobPageLoading))
        << controller.jobs().size() << " jobs left";
    for (const auto& frame : localnet.control("GET", QStringLiteral("/_control/ws/received")))
        EXPECT_FALSE(QString::fromStdString(frame.get<std::string>()).contains(kSecret));
    const int results = static_cast<int>(resultFrames().size());
    EXPECT_EQ(results, 1) << "only the framing page's job is answered";
    EXPECT_TRUE(controller.state().node.isConnected()) << "the node stays On";
    EXPECT_FALSE(secretRequested());
    expectSecretNowhereOnDisk();
    await(controller.setActive(false));
}

// X's windows stay on X: a page of X's that sends its window to another site (a navigation of its
// own, or a redirect) ends its job as refused, and that site's page never loads in the profile that
// holds the user's X session (so none of its cookies or storage go there).
TEST_F(JobSandboxTest, AnXJobsWindowStaysOnX)
{
    const QString elsewhere = siteAddress(QStringLiteral("/isolation"));
    const std::pair<const char*, QString> cases[] = {
        {"TWITTER_PROFILE", hostile(QStringLiteral("/hostile/navigate"), QStringLiteral("to"), elsewhere)},
        {"HTML", hostile(QStringLiteral("/hostile/navigate"), QStringLiteral("to"), elsewhere)},
        {"HTML", hostile(QStringLiteral("/hostile/redirect"), QStringLiteral("to"), elsewhere)},
    };
    for (const auto& [type, url] : cases) {
        SCOPED_TRACE(std::string(type) + " " + url.toStdString());
        const Outcome outcome = run(QString::fromLatin1(type), url);
        EXPECT_FALSE(outcome.result) << outcome.result.value_or(QString()).left(300).toStdString();
        ASSERT_TRUE(outcome.failure);
        EXPECT_EQ(outcome.failure->first, JobFailure::refused);
        EXPECT_EQ(outcome.failure->second.toStdString(), "the page left X");
    }
    for (const auto& request : site.requests)
        EXPECT_NE(request.target, "/isolation") << "the other site's page was asked for";
    // A window that keeps nothing goes wherever the policy allows.
    EXPECT_TRUE(run(QStringLiteral("HTML"), elsewhere).result);
}

// DNS rebinding: a name that resolves to a public address when the job comes and to a private one
// when the page connects. The egress guard refuses the connection; an HTML job and an X job on it
// end as refused, nothing goes back to the backend, and the activity says "refused".
TEST_F(JobSandboxTest, ANameThatTurnsPrivateAtTheConnectionSendsNothing)
{
    const quint16 web = static_cast<quint16>(QUrl(localnet.xWebOrigin()).port());
    // As the job is checked, both names are a public host's; at the guard, localnet's loopback.
    const AddressPolicy firstLook = policy.withLookup([](QString) -> QCoro::Task<QList<QHostAddress>> {
        co_return QList<QHostAddress>{QHostAddress(QStringLiteral("93.184.216.34"))};
    });
    EgressGuard::instance().setResolver([](const QString& host, QObject*, std::function<void(QList<QHostAddress>)> done) {
        done(host.endsWith(QLatin1String(".example")) ? QList<QHostAddress>{QHostAddress(QStringLiteral("127.0.0.1"))} : QList<QHostAddress>());
    });
    // X's web host, for this test, by such a name.
    const QString xOrigin = QStringLiteral("http://x-rebind.example:%1").arg(web);
    DesktopScrapService rebound(store, windows, firstLook, XWeb(QUrl(xOrigin)));
    test::NodeOnChannel node(store, rebound, localnet.wsBase());
    HomeController& controller = *node.controller;
    auto activity = std::make_shared<ActivityLog>(supportDir() + QStringLiteral("/activity.sqlite"));
    controller.setActivityLog(activity);
    ASSERT_TRUE(node.switchOn());

    localnet.control("POST", QStringLiteral("/_control/ws/job"),
                     {{"job", {{"type", "HTML"}, {"url", QStringLiteral("http://rebind.example:%1/plain").arg(web).toStdString()}, {"job_id", "rebound-html"}}}});
    localnet.control("POST", QStringLiteral("/_control/ws/job"),
                     {{"job", {{"type", "TWITTER_PROFILE"}, {"url", QString(xOrigin + QStringLiteral("/ada_quenlo")).toStdString()}, {"job_id", "rebound-x"}}}});
    const auto ended = [&] {
        QHash<QString, ActivityRecord> rows;
        for (const ActivityRecord& r : await(activity->page(1, 100)).rows)
            if (r.outcome != ActivityOutcome::running)
                rows.insert(r.jobId, r);
        return rows;
    };
    ASSERT_TRUE(waitUntil([&] { return ended().size() == 2; }, 60000, clock.get(), 50ms, test::jobPageLoading)) << ended().size() << " jobs ended";
    for (const char* id : {"rebound-html", "rebound-x"}) {
        SCOPED_TRACE(id);
        const ActivityRecord record = ended().value(QString::fromLatin1(id));
        EXPECT_EQ(record.outcome, ActivityOutcome::refused);
        EXPECT_EQ(record.reason.toStdString(), "private address");
    }
    for (const auto& frame : localnet.control("GET", QStringLiteral("/_control/ws/received")))
        EXPECT_FALSE(QString::fromStdString(frame.get<std::string>()).contains(QStringLiteral("TWITTER_SCRAPE_RESULT"))) << "nothing was sent";
    const QStringList errors = errorLines();
    EXPECT_TRUE(errors.contains(QStringLiteral("Web engine: a connection to rebind.example:%1 was refused (private address)").arg(web)))
        << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("Web engine: a connection to x-rebind.example:%1 was refused (private address)").arg(web)))
        << errors.join(QLatin1Char('\n')).toStdString();
    await(controller.setActive(false));
}

} // namespace
} // namespace qn
