#include "feature/activity/activity_texts.h"

#include "feature/node/job_kinds.h"
#include "feature/node/job_outcome.h"

#include <QCoreApplication>
#include <QLocale>
#include <QRegularExpression>

#include <optional>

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

// The translation of a reason as the node records it, if there is one: the numbers in it (seconds,
// counts) stand where the translator saw the placeholders %1, %2, …
std::optional<QString> translated(const QString& english)
{
    static const QRegularExpression number(QStringLiteral("\\d+"));
    QString key;
    QStringList numbers;
    qsizetype at = 0;
    for (auto it = number.globalMatch(english); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        numbers << m.captured();
        key += english.mid(at, m.capturedStart() - at) + QLatin1Char('%') + QString::number(numbers.size());
        at = m.capturedEnd();
    }
    key += english.mid(at);
    const QByteArray source = key.toUtf8();
    QString text = QCoreApplication::translate("Reasons", source.constData());
    if (text == key)
        return std::nullopt;
    for (const QString& n : numbers)
        text = text.arg(n);
    return text;
}

} // namespace

QString reasonText(const QString& reason)
{
    if (const std::optional<QString> whole = translated(reason))
        return *whole;
    // A rule with the engine's own words after it ("certificate error: …"): the rule translated.
    const qsizetype colon = reason.indexOf(QStringLiteral(": "));
    if (colon > 0)
        if (const std::optional<QString> rule = translated(reason.left(colon)))
            return *rule + reason.mid(colon);
    // Words of a page or of the engine (a script's error) are shown as they came.
    return reason;
}

namespace {

QString kindText(const QString& kind)
{
    // The kinds as stored ("profile", "post", "follow list", "page"), in the user's language.
    const JobKind* known = jobKindOfActivity(kind);
    return known ? QCoreApplication::translate("Activity", known->label) : kind;
}

QString outcomeText(const ActivityRecord& r)
{
    const auto withReason = [&r](const QString& text) { return r.reason.isEmpty() ? text : text + QStringLiteral(": ") + reasonText(r.reason); };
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
    case ActivityOutcome::unknownLayout: {
        // The reason names the page's title after the words of the outcome.
        const QString english = QString::fromLatin1(kUnknownLayoutReason);
        const QString title = r.reason.startsWith(english) ? r.reason.mid(english.size()) : QString();
        return QCoreApplication::translate("Activity", "Unknown page layout") + title;
    }
    case ActivityOutcome::stopped:
        return QCoreApplication::translate("Activity", "Stopped");
    case ActivityOutcome::paused:
        return withReason(QCoreApplication::translate("Activity", "Paused"));
    case ActivityOutcome::declined:
        return withReason(QCoreApplication::translate("Activity", "Declined"));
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
