// The job sandbox in the real web engine: jobs played by a hostile backend, against localnet's
// hostile pages, read nothing of the machine they run on.
#include "app_fixture.h"
#include "await.h"
#include "await_advancing.h"
#include "home/home_fakes.h"
#include "job_pages.h"
#include "localnet_process.h"
#include "run_job.h"

#include "core/diagnostics/file_logger.h"
#include "core/network/egress_guard.h"
#include "core/platform/qt_web_view_window.h"
#include "core/storage/secure_storage.h"
#include "core/storage/storage_keys.h"
#include "feature/app/data/auth_local_data_source.h"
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
        policy = AddressPolicy(QStringList{localnet.xWebHostPort()});
        EgressGuard::instance().setPolicy(policy);
        windows = std::make_shared<CountingWindows>(policy);
        scraper = std::make_unique<DesktopScrapService>(store, windows, policy);
    }
    void TearDown() override
    {
        scraper.reset();
        windows.reset();
        AppFixture::TearDown();
    }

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
    AddressPolicy policy;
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

// The whole road with a hostile backend: jobs from the job channel, the node On, nothing private
// in any frame the node sends back.
TEST_F(JobSandboxTest, NoResultFrameCarriesPrivateContent)
{
    SecureStorage storage(store);
    AuthLocalDataSource authLocal(storage);
    test::FakeHomeRepository repository;
    UserDataEntity user;
    user.userPrincipalId = QStringLiteral("em77e-bvlzu-aq");
    repository.userData = user;
    store->set(StorageKeys::principalId, user.userPrincipalId);
    HomeController controller(repository, *scraper, authLocal, localnet.wsBase());
    await(controller.getUserData());
    await(controller.setActive(true, std::make_shared<test::FakeWebView>()));
    ASSERT_TRUE(waitUntil([&] { return controller.channel().wsClientId().has_value(); }));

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

} // namespace
} // namespace qn
