#pragma once

#include "feature/home/scrap_job.h"

#include <QString>

#include <algorithm>
#include <utility>
#include <vector>

namespace qn {

// Jobs by id, in the order they were first added. Replacing a job keeps its place.
class JobTable {
public:
    void insert(const ScrapJob& job)
    {
        if (ScrapJob* existing = find(job.jobId))
            *existing = job;
        else
            m_jobs.push_back(job);
    }
    bool remove(const QString& jobId)
    {
        return std::erase_if(m_jobs, [&](const ScrapJob& j) { return j.jobId == jobId; }) > 0;
    }
    [[nodiscard]] const ScrapJob* find(const QString& jobId) const
    {
        const auto it = std::find_if(m_jobs.begin(), m_jobs.end(), [&](const ScrapJob& j) { return j.jobId == jobId; });
        return it == m_jobs.end() ? nullptr : &*it;
    }
    [[nodiscard]] ScrapJob* find(const QString& jobId) { return const_cast<ScrapJob*>(std::as_const(*this).find(jobId)); }
    [[nodiscard]] bool contains(const QString& jobId) const { return find(jobId) != nullptr; }
    [[nodiscard]] int size() const { return static_cast<int>(m_jobs.size()); }
    [[nodiscard]] bool isEmpty() const { return m_jobs.empty(); }
    [[nodiscard]] auto begin() const { return m_jobs.begin(); }
    [[nodiscard]] auto end() const { return m_jobs.end(); }

    bool operator==(const JobTable&) const = default;

private:
    std::vector<ScrapJob> m_jobs;
};

} // namespace qn
