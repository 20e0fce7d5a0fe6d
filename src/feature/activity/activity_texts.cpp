#include "feature/activity/activity_texts.h"

#include <QCoreApplication>
#include <QLocale>

namespace qn {

QString durationText(qint64 milliseconds)
{
    const qint64 seconds = std::max<qint64>(0, (milliseconds + 500) / 1000);
    if (seconds < 60)
        return QStringLiteral("%1 s").arg(seconds);
    if (seconds < 3600)
        return QStringLiteral("%1 min %2 s").arg(seconds / 60).arg(seconds % 60);
    return QStringLiteral("%1 h %2 min").arg(seconds / 3600).arg(seconds % 3600 / 60);
}

namespace {

QString kindText(const QString& kind)
{
    // The kinds as stored ("profile", "post", "follow list", "page"), in the user's language.
    if (kind == QLatin1String("profile"))
        return QCoreApplication::translate("Activity", "Profile");
    if (kind == QLatin1String("post"))
        return QCoreApplication::translate("Activity", "Post");
    if (kind == QLatin1String("follow list"))
        return QCoreApplication::translate("Activity", "Follow list");
    if (kind == QLatin1String("page"))
        return QCoreApplication::translate("Activity", "Page");
    return kind;
}

QString outcomeText(const ActivityRecord& r)
{
    const auto withReason = [&r](const QString& text) { return r.reason.isEmpty() ? text : text + QStringLiteral(": ") + r.reason; };
    switch (r.outcome) {
    case ActivityOutcome::running:
        return QCoreApplication::translate("Activity", "Running");
    case ActivityOutcome::sent:
        return QCoreApplication::translate("Activity", "Sent");
    case ActivityOutcome::waiting:
        return QCoreApplication::translate("Activity", "Waiting for the connection");
    case ActivityOutcome::failed:
        return withReason(QCoreApplication::translate("Activity", "Failed"));
    case ActivityOutcome::refused:
        return withReason(QCoreApplication::translate("Activity", "Refused"));
    case ActivityOutcome::loginWall:
        return QCoreApplication::translate("Activity", "X asked to sign in");
    case ActivityOutcome::stopped:
        return QCoreApplication::translate("Activity", "Stopped");
    case ActivityOutcome::paused:
        return withReason(QCoreApplication::translate("Activity", "Paused"));
    case ActivityOutcome::lost:
        return withReason(QCoreApplication::translate("Activity", "Not sent"));
    }
    return QString();
}

} // namespace

ActivityTexts activityTexts(const ActivityRecord& r)
{
    ActivityTexts t;
    t.time = QLocale().toString(r.startedAt.toLocalTime(), QLocale::ShortFormat);
    t.kind = kindText(r.kind);
    t.address = r.host + r.path;
    t.duration = r.durationMs ? durationText(*r.durationMs) : r.outcome == ActivityOutcome::running ? QStringLiteral("…") : QString();
    t.records = r.records ? QLocale().toString(*r.records) : QString();
    t.outcome = outcomeText(r);
    t.reward = r.reward ? QString::number(*r.reward, 'f', 3) : QString();
    t.problem = r.outcome != ActivityOutcome::sent && r.outcome != ActivityOutcome::running && r.outcome != ActivityOutcome::waiting;
    return t;
}

} // namespace qn
