#pragma once

#include <QtGlobal>

namespace qn {

// How many job windows this machine takes at once. Not a fixed number: a window opens while the
// renderers of the windows open, as measured, and one more of the size they have been measured to
// reach fit in a share of the machine's memory (a share per core, and at most half of what is
// available), and while fewer than two per core (and fewer than the user's own limit) are open.
// Beneath that share, a floor: on two cores or more, two windows at once wherever both renderers fit
// in half of the memory available, so that heavy pages do not run one at a time on a small machine.
// Light pages (a profile) then run many at once even on two cores, where their jobs mostly wait;
// heavy ones (a page of megabytes, whose renderer holds most of a GiB) run a few at a time.
class JobWindowBudget {
public:
    struct Machine {
        int cores = 1;             // the cores this process may run on
        qint64 availableKiB = 0;   // the memory available to new work
    };
    // What the machine says now (sched_getaffinity, /proc/meminfo); one core and no memory known where
    // it says nothing, which lets one window open at a time.
    [[nodiscard]] static Machine readMachine();

    // Memory of one renderer per core, and the estimate of a renderer before any has been measured.
    static constexpr qint64 kPerCoreKiB = 192 * 1024;
    static constexpr qint64 kFirstEstimateKiB = 768 * 1024;
    static constexpr qint64 kLeastEstimateKiB = 16 * 1024;
    static constexpr int kWindowsPerCore = 2;
    // The windows at once that the share per core does not bound, where half the memory available
    // takes them (on two cores or more).
    static constexpr int kFloorWindows = 2;

    // The memory one more window is expected to take.
    [[nodiscard]] qint64 estimateKiB() const { return m_estimateKiB; }
    // A job window's renderer, its page loaded, was measured holding `kiB`: the estimate rises to it
    // at once, and falls halfway towards it.
    void measured(qint64 kiB);

    // The memory the job windows may hold: a share per core, at most half of what is available.
    [[nodiscard]] static qint64 budgetKiB(const Machine& machine);
    // The most windows at once, whatever their size: two per core, within the user's limit.
    [[nodiscard]] static int mostWindows(int userLimit, const Machine& machine);
    // Whether one more window may open beside `open` windows, of which `unmeasured` have no reading
    // yet (each counted at the estimate) and the others hold `measuredKiB` together. With none open,
    // one always may; with one open on two cores or more, a second may wherever the floor holds.
    [[nodiscard]] bool admits(int open, int unmeasured, qint64 measuredKiB, int userLimit, const Machine& machine) const;

private:
    qint64 m_estimateKiB = kFirstEstimateKiB;
};

} // namespace qn
