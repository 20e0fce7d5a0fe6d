#pragma once

#include "feature/node/scrap_job.h"

#include <QString>

#include <functional>

namespace qn {

// How a job ended without a result.
enum class JobFailure {
    failed,  // the page or the script failed, or the page gave nothing to send
    refused, // the job's address is not one a job may reach
    stopped, // the node was switched (or its user signed out) while the job ran
    loginWall, // X showed its login wall or login flow: the X session on this computer has ended
    unknownLayout, // the page showed neither of X's markups (a consent wall, an error or rate-limit page, ...)
};

// The reason of an unknownLayout failure starts with these words; the page's title follows.
inline constexpr const char* kUnknownLayoutReason = QT_TRANSLATE_NOOP("Reasons", "unknown page layout");

// Runs scraping jobs in windows of their own. The scraper reports the job's result text (and a
// content type) through `onResult` when it is done, or why there is none through `onFailure`:
// every job ends in exactly one of the two.
class ScrapService {
public:
    using ResultCallback = std::function<void(const QString& text, const QString& contentType)>;
    using FailureCallback = std::function<void(JobFailure kind, const QString& reason)>;

    virtual ~ScrapService() = default;
    // Starts the job and returns at once.
    virtual void scrapper(ResultCallback onResult, const ScrapJob& job, FailureCallback onFailure) = 0;
    // Closes the windows of every job that runs; each ends as stopped, and so does each job that
    // waits for a window.
    virtual void stopAll() = 0;
    // At most `windows` jobs run at once (at least 1); a job beyond them waits its turn, in order,
    // and its timings start when its window opens.
    virtual void setWindowLimit(int windows) = 0;
};

} // namespace qn
