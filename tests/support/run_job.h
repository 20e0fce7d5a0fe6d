#pragma once

#include "core/async/spawn.h"
#include "feature/node/scrap_service.h"

#include <functional>
#include <utility>

namespace qn::test {

// Starts `job` on `scraper` as the job runner does, without waiting, and hands its outcome to
// `done` when it comes.
inline void startJob(ScrapService& scraper, ScrapJob job, std::function<void(const JobOutcome&)> done = {})
{
    spawn([](ScrapService& s, ScrapJob j, std::function<void(const JobOutcome&)> d) -> QCoro::Task<> {
        const JobOutcome outcome = co_await s.run(std::move(j));
        if (d)
            d(outcome);
    }(scraper, std::move(job), std::move(done)));
}

} // namespace qn::test
