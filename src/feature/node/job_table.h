#pragma once

#include "feature/node/scrap_job.h"

#include <QHash>
#include <QString>

#include <list>
#include <memory>

namespace qn {

// Jobs by id, in the order they were first added. Replacing a job keeps its place.
//
// A value, but a cheap one: copies share one table until one of them changes it (copy on write),
// so a state holding thousands of jobs copies and compares in constant time, and a table that only
// one state holds is changed in place. Lookups, inserts and removals take constant time.
class JobTable {
    struct Data {
        std::list<ScrapJob> jobs;
        QHash<QString, std::list<ScrapJob>::iterator> byId;
    };

public:
    using const_iterator = std::list<ScrapJob>::const_iterator;

    // Adds `job`, or replaces the job with its id in place; returns whether the table changed.
    bool insert(const ScrapJob& job)
    {
        if (const ScrapJob* existing = find(job.jobId)) {
            if (*existing == job)
                return false;
            *detach().byId.value(job.jobId) = job;
            return true;
        }
        Data& data = detach();
        data.jobs.push_back(job);
        data.byId.insert(job.jobId, std::prev(data.jobs.end()));
        return true;
    }
    bool remove(const QString& jobId)
    {
        if (!contains(jobId))
            return false;
        Data& data = detach();
        data.jobs.erase(data.byId.take(jobId));
        return true;
    }
    [[nodiscard]] const ScrapJob* find(const QString& jobId) const
    {
        if (!m_data)
            return nullptr;
        const auto it = m_data->byId.constFind(jobId);
        return it == m_data->byId.constEnd() ? nullptr : &*it.value();
    }
    [[nodiscard]] bool contains(const QString& jobId) const { return find(jobId) != nullptr; }
    [[nodiscard]] int size() const { return m_data ? static_cast<int>(m_data->jobs.size()) : 0; }
    [[nodiscard]] bool isEmpty() const { return size() == 0; }
    [[nodiscard]] const_iterator begin() const { return m_data ? m_data->jobs.cbegin() : empty().cbegin(); }
    [[nodiscard]] const_iterator end() const { return m_data ? m_data->jobs.cend() : empty().cend(); }

    friend bool operator==(const JobTable& a, const JobTable& b)
    {
        if (a.m_data == b.m_data)
            return true;
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }

private:
    static const std::list<ScrapJob>& empty()
    {
        static const std::list<ScrapJob> none;
        return none;
    }
    // The table's own data, copied first when another table shares it.
    Data& detach()
    {
        if (!m_data) {
            m_data = std::make_shared<Data>();
        } else if (m_data.use_count() > 1) {
            auto copy = std::make_shared<Data>();
            copy->jobs = m_data->jobs;
            for (auto it = copy->jobs.begin(); it != copy->jobs.end(); ++it)
                copy->byId.insert(it->jobId, it);
            m_data = std::move(copy);
        }
        return *m_data;
    }

    std::shared_ptr<Data> m_data;
};

} // namespace qn
