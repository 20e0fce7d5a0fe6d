// Wall time and peak memory of profile jobs run by the page scraper in the real web engine against
// localnet's X pages: one job alone, then several at once. Memory is the proportional set size of
// this process and every engine process under it (localnet left out), sampled every 100 ms.
//   bench_scrape_jobs [concurrent=5]
#include "fakes.h"
#include "memory_store.h"

#include "app/core/platform/platform.h"
#include "app/core/platform/qt_web_view_window.h"
#include "feature/home/domain/service/desktop_scrap_service.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <unistd.h>

#include <cstdio>
#include <map>

namespace {

// Parent of each process, from /proc.
std::map<qint64, qint64> parents()
{
    std::map<qint64, qint64> out;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const qsizetype close = text.lastIndexOf(')');
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        if (fields.size() > 1)
            out[pid] = fields[1].toLongLong();
    }
    return out;
}

qint64 pssKiB(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith("Pss:"))
            return line.mid(4).trimmed().split(' ').first().toLongLong();
    return 0;
}

// This process and its descendants, without `excluded` and its descendants.
qint64 treePssKiB(qint64 root, qint64 excluded)
{
    const std::map<qint64, qint64> parent = parents();
    qint64 total = 0;
    for (const auto& [pid, ppid] : parent) {
        qint64 p = pid;
        bool inside = false;
        while (p > 1) {
            if (p == excluded)
                break;
            if (p == root) {
                inside = true;
                break;
            }
            const auto it = parent.find(p);
            p = it == parent.end() ? 0 : it->second;
        }
        if (inside)
            total += pssKiB(pid);
    }
    return total;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const int concurrent = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    QProcess localnet;
    localnet.start(QStringLiteral(QUENLO_LOCALNET), {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--ws-port"), QStringLiteral("0"),
                                                    QStringLiteral("--x-port"), QStringLiteral("0"), QStringLiteral("--ic-port"), QStringLiteral("0"),
                                                    QStringLiteral("--x-web-port"), QStringLiteral("0"), QStringLiteral("--exit-with-parent")});
    if (!localnet.waitForReadyRead(15000)) {
        std::fputs("localnet did not start\n", stderr);
        return 1;
    }
    const auto match = QRegularExpression(QStringLiteral("X web http://127\\.0\\.0\\.1:(\\d+)")).match(QString::fromUtf8(localnet.readLine()));
    const QString origin = QStringLiteral("http://127.0.0.1:") + match.captured(1);

    QTemporaryDir dir;
    qn::Platform::registerPaths(std::make_shared<qn::test::FakePaths>(dir.path()));
    auto windows = std::make_shared<qn::QtWebViewWindowService>();
    qn::DesktopScrapService service(std::make_shared<qn::test::MemoryStore>(), windows);

    const qint64 self = ::getpid();
    const qint64 idle = treePssKiB(self, localnet.processId());
    std::printf("engine idle (no window yet): PSS %.1f MiB\n", idle / 1024.0);

    const auto run = [&](int jobs) {
        int delivered = 0;
        qint64 peak = 0;
        QElapsedTimer wall;
        wall.start();
        for (int i = 0; i < jobs; ++i) {
            qn::ScrapJob job;
            job.type = QStringLiteral("TWITTER_PROFILE");
            job.url = origin + QStringLiteral("/user%1?posts=30").arg(i);
            job.jobId = QStringLiteral("bench-%1").arg(i);
            job.limit = 20;
            job.scrollPauseTime = 1000;
            job.baseWaitSeconds = 20;
            service.scrapper([&](const QString&, const QString&) { ++delivered; }, job);
        }
        qint64 resultMs = -1;
        // Until every window is closed again (five seconds after its result).
        while (wall.elapsed() < 120000) {
            QEventLoop pace;
            QTimer::singleShot(100, &pace, &QEventLoop::quit);
            pace.exec();
            peak = std::max(peak, treePssKiB(self, localnet.processId()));
            if (delivered == jobs && resultMs < 0)
                resultMs = wall.elapsed();
            if (resultMs >= 0 && wall.elapsed() > resultMs + 5500)
                break;
        }
        std::printf("%d profile job(s) at once: all results after %.2f s, windows closed after %.2f s, peak PSS %.1f MiB (%d delivered)\n",
                    jobs, resultMs / 1000.0, wall.elapsed() / 1000.0, peak / 1024.0, delivered);
    };
    run(1);
    run(concurrent);
    windows.reset();
    localnet.terminate();
    localnet.waitForFinished(5000);
    return 0;
}
