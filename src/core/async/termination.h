#pragma once

#include <QCoroTask>

#include <functional>

namespace qn {

// An orderly end on SIGINT and SIGTERM: the registered steps run one after the other on the event
// loop (for instance: switch the node off, then flush and close the remote log), then the event
// loop ends with exit code 0 and the program's own teardown after it runs as on any other exit.
class Termination {
public:
    using Step = std::function<QCoro::Task<>()>;

    // Takes SIGINT and SIGTERM from now on (once the application object exists; again: nothing).
    // Programs call it first thing, so a signal never finds the default action in place.
    static void install();
    // Adds a step; steps with a lower `order` run first. Installs the signal handling if needed.
    static void addStep(int order, Step step);
    // Runs the steps and ends the event loop with `exitCode` (0: what a signal does).
    static QCoro::Task<> terminate(int exitCode = 0);
    // Whether a termination has started.
    [[nodiscard]] static bool isTerminating();
};

} // namespace qn
