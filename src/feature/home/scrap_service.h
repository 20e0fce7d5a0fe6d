#pragma once

#include "feature/home/scrap_job.h"

#include <QString>

#include <functional>

namespace qn {

// Runs scraping jobs in windows of their own. The scraper reports the job's result text (and a
// content type) through the callback when it is done.
class ScrapService {
public:
    using ResultCallback = std::function<void(const QString& text, const QString& contentType)>;

    virtual ~ScrapService() = default;
    // Starts the job and returns at once.
    virtual void scrapper(ResultCallback onResult, const ScrapJob& job) = 0;
};

} // namespace qn
