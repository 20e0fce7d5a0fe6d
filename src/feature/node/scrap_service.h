#pragma once

#include "feature/node/job_outcome.h"
#include "feature/node/scrap_job.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace qn {

// Runs scraping jobs in windows of their own.
class ScrapService {
public:
    virtual ~ScrapService() = default;
    // Runs `job` and gives its outcome once its page has given what it has: the records, or why
    // there are none. A job's window closes on its own a few seconds after that, and holds its
    // place among the windows until it has.
    virtual QCoro::Task<JobOutcome> run(ScrapJob job) = 0;
    // Closes the windows of every job that runs; each ends as stopped, and so does each job that
    // waits for a window.
    virtual void stopAll() = 0;
    // At most `windows` jobs run at once (at least 1); a job beyond them waits its turn, in order,
    // and its timings start when its window opens.
    virtual void setWindowLimit(int windows) = 0;
    // Why no job can run here at all (a rule text, such as a browser sandbox that cannot run),
    // or none: the node then takes no job, and says why.
    [[nodiscard]] virtual std::optional<QString> jobsRefused() const { return std::nullopt; }
};

} // namespace qn
