#pragma once

#include "feature/node/activity/activity_log.h"

#include <QString>

namespace qn {

// The texts of one activity record, as both layouts show them.
struct ActivityTexts {
    QString time;     // the local date and time, in the user's locale
    QString kind;     // "Profile", "Post", "Follow list", "Page"
    QString address;  // host and path
    QString duration; // "42 s", "3 min 5 s", "1 h 2 min"; "…" while it runs
    QString records;  // the count sent; empty when none was
    QString outcome;  // "Sent", "Failed: <reason>", …
    QString reward;   // three decimals; empty until credited
    bool problem = false; // the job ended without its records reaching the backend
};

[[nodiscard]] ActivityTexts activityTexts(const ActivityRecord& record);
[[nodiscard]] QString durationText(qint64 milliseconds);
// Why a job ended as the node recorded it (in English), in the user's language where the text is
// one of the node's own; a page's or the engine's own words stay as they are.
[[nodiscard]] QString reasonText(const QString& reason);

} // namespace qn
