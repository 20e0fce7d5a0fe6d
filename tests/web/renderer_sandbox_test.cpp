// The browser's sandbox as a user's node runs it: not root, nothing in the environment turning it
// off. Job renderers run with a seccomp filter, without new privileges, in namespaces of their
// own, and still do the job. Run by tests/web/run_unprivileged.sh (as an unprivileged user).
#include "app_fixture.h"
#include "await_advancing.h"
#include "job_pages.h"
#include "localnet_process.h"
#include "run_job.h"

#include "core/network/egress_guard.h"
#include "core/platform/browser_profiles.h"
#include "core/platform/qt_web_view_window.h"
#include "core/platform/renderer_sandbox.h"
#include "feature/node/scraper/desktop_scrap_service.h"

#include <QApplication>
#include <QFile>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <unistd.h>

namespace qn {
namespace {

using namespace std::chrono_literals;
using test::waitUntil;

// The lines of /proc/<pid>/status, by name.
QHash<QByteArray, QByteArray> processStatus(qint64 pid)
{
    QHash<QByteArray, QByteArray> fields;
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return fields;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            fields.insert(line.left(colon), line.mid(colon + 1).trimmed());
    }
    return fields;
}

// The renderer processes of the job windows open now.
QList<qint64> jobRenderers()
{
    QList<qint64> pids;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* view = qobject_cast<QWebEngineView*>(widget); view && view->page() && view->page()->renderProcessPid() > 0)
            pids << view->page()->renderProcessPid();
    return pids;
}

class RendererSandboxTest : public test::AppFixture {};

TEST_F(RendererSandboxTest, JobRenderersRunSandboxedAndStillDoTheJob)
{
    ASSERT_NE(::geteuid(), 0U) << "runs as a user other than root (tests/web/run_unprivileged.sh)";
    ASSERT_FALSE(qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"));
    ASSERT_EQ(RendererSandbox::here().state, RendererSandbox::State::on) << RendererSandbox::here().why.toStdString();

    test::LocalnetProcess localnet;
    ASSERT_TRUE(localnet.isRunning());
    const AddressPolicy policy(QStringList{localnet.xWebHostPort()});
    EgressGuard::instance().setPolicy(policy);
    BrowserProfiles::instance().setPolicy(policy);
    auto windows = std::make_shared<QtWebViewWindowService>(policy);
    DesktopScrapService scraper(store, windows, policy, XWeb(QUrl(localnet.xWebOrigin())));
    ScrapJob job;
    job.type = QStringLiteral("HTML");
    job.url = localnet.xWebOrigin() + QStringLiteral("/plain");
    job.jobId = QStringLiteral("sandboxed");
    std::optional<QString> result;
    std::optional<QString> failure;
    test::startJob(scraper, job, [&](const JobOutcome& outcome) {
        if (outcome)
            result = outcome->text;
        else
            failure = outcome.error().reason;
    });
    // The renderers of the job's window as they run (the window lets go of its page at the result).
    QHash<qint64, QHash<QByteArray, QByteArray>> renderers;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const qint64 pid : jobRenderers())
                if (!renderers.contains(pid))
                    renderers.insert(pid, processStatus(pid));
            return result || failure;
        },
        60000, clock.get(), 50ms, test::jobPageLoading))
        << "the job ended";
    ASSERT_TRUE(result) << failure.value_or(QString()).toStdString();
    EXPECT_TRUE(result->contains(QStringLiteral("<html"))) << result->left(300).toStdString();

    ASSERT_FALSE(renderers.isEmpty());
    const QHash<QByteArray, QByteArray> own = processStatus(::getpid());
    for (auto it = renderers.cbegin(); it != renderers.cend(); ++it) {
        const qint64 pid = it.key();
        SCOPED_TRACE(pid);
        const QHash<QByteArray, QByteArray>& status = it.value();
        EXPECT_EQ(status.value("Seccomp"), "2") << "a seccomp filter";
        EXPECT_EQ(status.value("NoNewPrivs"), "1");
        // In a PID namespace of its own (the engine's sandbox makes it inside a user namespace of its
        // own): its number there beside the one the app sees.
        const bool ownPidNamespace = status.value("NSpid").split('\t').size() > own.value("NSpid").split('\t').size();
        EXPECT_TRUE(ownPidNamespace) << "NSpid " << status.value("NSpid").toStdString() << " beside the app's " << own.value("NSpid").toStdString();
        EXPECT_EQ(status.value("Uid").split('\t').first().toLongLong(), static_cast<qint64>(::geteuid())) << "as the app's user, never more";
    }
    waitUntil([] { return false; }, 300, clock.get(), 2s); // the window closes
}

} // namespace
} // namespace qn
