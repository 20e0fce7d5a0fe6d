#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace qn {

// One scraping job received over the job channel.
struct ScrapJob {
    QString type; // "TWITTER_PROFILE", "TWITTER_POST", "TWITTER_FOLLOW_LIST"; anything else: the page's HTML
    QString url;
    QString jobId;
    QDateTime receivedAt;
    // When the job's result was taken (sent, or waiting for the channel); none while it runs. The
    // table keeps this, not the result's text: a page's result can be megabytes, and a job stays
    // in the table until the backend confirms it (or an hour after its result).
    std::optional<QDateTime> resultAt;
    bool completed = false;
    // The three numbers are at most 2^31 - 1: a larger value from the server is held there.
    int limit = 0;
    int scrollPauseTime = 1000; // milliseconds, at least 1000
    int baseWaitSeconds = 0;

    bool operator==(const ScrapJob&) const = default;

    // Only these three change after the job was created.
    [[nodiscard]] ScrapJob copyWith(std::optional<std::optional<QDateTime>> newResultAt = std::nullopt, std::optional<bool> newCompleted = std::nullopt,
                                    std::optional<int> newBaseWaitSeconds = std::nullopt) const
    {
        ScrapJob copy = *this;
        if (newResultAt)
            copy.resultAt = *newResultAt;
        if (newCompleted)
            copy.completed = *newCompleted;
        if (newBaseWaitSeconds)
            copy.baseWaitSeconds = *newBaseWaitSeconds;
        return copy;
    }
};

} // namespace qn
