/*
 * Runs two separately built probe programs and compares what each leaves on the console and in the
 * error log. A program is needed for each build because the difference is fixed when it is
 * compiled. runProbe starts one in a fresh directory and returns its output as texts, which the
 * tests then search.
 */
#include "core/log/log.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace qn {
namespace {

struct ProbeRun {
    QString stdoutText;
    QString stderrText;
    QString errorLog;
};

// The probe gets the temporary directory as its one argument and writes its log below it.
// Everything is read into strings before returning, because the directory is deleted with dir.
ProbeRun runProbe(const QString& program)
{
    QTemporaryDir dir;
    QProcess probe;
    probe.start(program, {dir.path()});
    EXPECT_TRUE(probe.waitForFinished(30000)) << program.toStdString();
    EXPECT_EQ(probe.exitCode(), 0);
    QFile log(QDir(dir.path()).filePath(QStringLiteral("QuenloNetwork/logs/error_logs.json")));
    EXPECT_TRUE(log.open(QIODevice::ReadOnly));
    return {QString::fromUtf8(probe.readAllStandardOutput()), QString::fromUtf8(probe.readAllStandardError()),
            QString::fromUtf8(log.readAll())};
}

TEST(LogBuildsTest, ReleaseBuildWritesNoConsoleLineButStillRecordsErrors)
{
    const ProbeRun release = runProbe(QStringLiteral(QUENLO_LOG_PROBE_RELEASE));
    EXPECT_TRUE(release.stdoutText.isEmpty()) << release.stdoutText.toStdString();
    EXPECT_TRUE(release.stderrText.isEmpty()) << release.stderrText.toStdString();
    EXPECT_TRUE(release.errorLog.contains(QStringLiteral("\"message\":\"probe error line\"")));
}

TEST(LogBuildsTest, DevelopmentBuildWritesEveryLevelToTheConsole)
{
    const ProbeRun dev = runProbe(QStringLiteral(QUENLO_LOG_PROBE_DEV));
    // All five levels are looked for on standard error; the release run must leave that stream
    // empty.
    for (const char* line : {"probe trace line", "probe debug line", "probe info line", "probe warning line", "probe error line"})
        EXPECT_TRUE(dev.stderrText.contains(QLatin1String(line))) << line;
    EXPECT_TRUE(dev.stderrText.contains(QStringLiteral("WARNING")));
    EXPECT_TRUE(dev.errorLog.contains(QStringLiteral("\"message\":\"probe error line\"")));
}

} // namespace
} // namespace qn
