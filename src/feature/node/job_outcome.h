#pragma once

#include "core/log/log.h"

#include <QCoreApplication>
#include <QString>

#include <expected>
#include <utility>

namespace qn {

// Why a job ended without records. New kinds join as the node learns to tell more endings apart;
// each kind says what the node does about it (the activity's outcome, whether X's session lapsed).
enum class JobFailure {
    failed,    // the page or the script failed, or the page gave nothing to send
    refused,   // the job's address is not one a job may reach
    stopped,   // the node was switched (or its user signed out) while the job ran or waited
    loginWall, // X showed its login wall or login flow: the X session on this computer has ended
    unknownLayout, // the page showed neither of X's markups (a consent wall, an error or rate-limit page, ...)
};

// The reason of an unknownLayout failure starts with these words; the page's title follows.
inline constexpr const char* kUnknownLayoutReason = QT_TRANSLATE_NOOP("Reasons", "unknown page layout");

// What a job's page gave: the text its script (or its cleaned HTML) came to, and its content type
// ("application/json" for the script's records, "plain/text" for a page's HTML).
struct JobRecords {
    QString text;
    QString contentType;
};

// Why a job ended without records: the kind, and the reason as the logs and the activity write it.
struct JobError {
    JobFailure kind = JobFailure::failed;
    QString reason;
};

// How a job ended: its records, or why there are none.
using JobOutcome = std::expected<JobRecords, JobError>;

// A job that ended without records, as `kind` for `reason` (one bounded line: a reason can come
// from a page, and goes on to the logs, the activity and its tool tip).
[[nodiscard]] inline JobOutcome failedOutcome(JobFailure kind, const QString& reason) { return std::unexpected(JobError{kind, Log::bounded(reason)}); }
// A job the node stopped (switched, or signed out) while it ran or waited.
[[nodiscard]] inline JobOutcome stoppedOutcome() { return failedOutcome(JobFailure::stopped, QStringLiteral("stopped")); }

} // namespace qn
