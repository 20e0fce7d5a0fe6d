#include "feature/node/job_kinds.h"

#include <array>

namespace qn {

namespace {

// The limit is the job's own (at least 1) and the pause after each scroll step is in milliseconds.
constexpr std::array kKinds{
    JobKind{.type = "TWITTER_PROFILE",
            .limitField = "post_count",
            .prepareCall = nullptr,
            .scrapeCall = "getProfilePosts(%1, %2);",
            .failureLine = "Failed to Scrap Recent Post ",
            .shape = ResultShape::recordList,
            .readsX = true,
            .activityKind = "profile",
            .label = QT_TRANSLATE_NOOP("Activity", "Profile")},
    JobKind{.type = "TWITTER_POST",
            .limitField = "replies_count",
            .prepareCall = "showHiddenComments();",
            .scrapeCall = "getComments(%1, %2);",
            .failureLine = "Failed to Scrap Post Comments ",
            .shape = ResultShape::postAndReplies,
            .readsX = true,
            .activityKind = "post",
            .label = QT_TRANSLATE_NOOP("Activity", "Post")},
    // The job's limit is not passed: the script's own defaults apply.
    JobKind{.type = "TWITTER_FOLLOW_LIST",
            .limitField = nullptr,
            .prepareCall = nullptr,
            .scrapeCall = "getFollowList();",
            .failureLine = "Failed to Scrap Follow List ",
            .shape = ResultShape::anyRecords,
            .readsX = true,
            .activityKind = "follow list",
            .label = QT_TRANSLATE_NOOP("Activity", "Follow list")},
    JobKind{.type = nullptr,
            .limitField = nullptr,
            .prepareCall = nullptr,
            .scrapeCall = nullptr,
            .failureLine = "Failed to Scrap HTML ",
            .shape = ResultShape::page,
            .readsX = false,
            .activityKind = "page",
            .label = QT_TRANSLATE_NOOP("Activity", "Page")},
};

} // namespace

QString JobKind::scrapeCallFor(const ScrapJob& job) const
{
    const QString call = QString::fromLatin1(scrapeCall);
    return call.contains(QLatin1String("%1")) ? call.arg(job.limit).arg(job.scrollPauseTime) : call;
}

std::span<const JobKind> jobKinds() { return kKinds; }

const JobKind& jobKindOf(const QString& type)
{
    for (const JobKind& kind : kKinds)
        if (kind.type && type == QLatin1String(kind.type))
            return kind;
    return kKinds.back();
}

const JobKind* jobKindOfActivity(const QString& activityKind)
{
    for (const JobKind& kind : kKinds)
        if (activityKind == QLatin1String(kind.activityKind))
            return &kind;
    return nullptr;
}

} // namespace qn
