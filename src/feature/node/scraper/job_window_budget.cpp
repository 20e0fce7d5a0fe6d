#include "feature/node/scraper/job_window_budget.h"

#include <QFile>

#include <algorithm>

#ifdef Q_OS_LINUX
#include <sched.h>
#endif

namespace qn {

JobWindowBudget::Machine JobWindowBudget::readMachine()
{
    Machine machine;
#ifdef Q_OS_LINUX
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
        machine.cores = std::max(1, CPU_COUNT(&set));
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (meminfo.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : meminfo.readAll().split('\n')) {
            if (line.startsWith("MemAvailable:")) {
                machine.availableKiB = line.mid(13).trimmed().split(' ').first().toLongLong();
                break;
            }
        }
    }
#endif
    return machine;
}

void JobWindowBudget::measured(qint64 kiB)
{
    if (kiB <= 0)
        return;
    m_estimateKiB = kiB >= m_estimateKiB ? kiB : std::max(kLeastEstimateKiB, (m_estimateKiB + kiB) / 2);
}

qint64 JobWindowBudget::budgetKiB(const Machine& machine)
{
    return std::min(qint64{std::max(1, machine.cores)} * kPerCoreKiB, std::max<qint64>(0, machine.availableKiB) / 2);
}

int JobWindowBudget::mostWindows(int userLimit, const Machine& machine)
{
    return std::max(1, std::min(userLimit, std::max(1, machine.cores) * kWindowsPerCore));
}

bool JobWindowBudget::admits(int open, int unmeasured, qint64 measuredKiB, int userLimit, const Machine& machine) const
{
    if (open <= 0)
        return true;
    if (open >= mostWindows(userLimit, machine))
        return false;
    const qint64 held = measuredKiB + qint64{std::max(0, unmeasured)} * m_estimateKiB;
    if (held + m_estimateKiB <= budgetKiB(machine))
        return true;
    // The floor: on two cores or more, a second window beside the first wherever both fit in half of
    // the memory available (the other half stays for the rest of the machine), however heavy a page.
    return machine.cores >= 2 && open < kFloorWindows && held + m_estimateKiB <= std::max<qint64>(0, machine.availableKiB) / 2;
}

} // namespace qn
