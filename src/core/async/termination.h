#pragma once

#include <QCoroTask>

#include <functional>

namespace qn {

// An orderly end on SIGINT and SIGTERM: the registered steps run one after the other on the event
// loop (for instance: switch the node off, then flush and close the remote log), then the process
// ends with exit code 0. Without any step the signals keep their default action.
class Termination {
public:
    using Step = std::function<QCoro::Task<>()>;

    // Adds a step; steps with a lower `order` run first. Installs the signal handling on first use.
    static void addStep(int order, Step step);
    // Runs the steps and ends the event loop with `exitCode` (0: what a signal does).
    static QCoro::Task<> terminate(int exitCode = 0);
    // Whether a termination has started.
    [[nodiscard]] static bool isTerminating();
};

} // namespace qn
