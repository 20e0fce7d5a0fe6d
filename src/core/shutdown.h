#pragma once

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>

namespace qn {

// The end of the process, after its event loop has returned and before the application object
// goes, however it ends (the window closed, a signal, a session that ended): what is still open is
// closed in a fixed order, so that nothing of it is left to the destructors of static objects and
// libraries (a TLS connection still open when the TLS library cleans up, a thread still running
// when the application object goes). Each part adds its step as it starts; the program runs them.
class Shutdown {
public:
    using Step = std::function<QCoro::Task<>()>;

    // The order of the steps (lower first).
    enum Order : int {
        node = 10,     // the node off: its channel closed, its jobs ended, their windows closed
        network = 20,  // the HTTP calls still waiting are aborted
        logSink = 30,  // the remote log's connection closed
        engine = 40,   // the web engine's kept pages and pinned profiles let go of
        threads = 50,  // the threads of our own (the engine's connection guard) quit and joined
    };

    // Adds a step, to run once at the end. `name` says which in the log when it overruns.
    static void add(int order, QString name, Step step);
    // Runs the steps one after the other, each on an event loop of its own for at most `limit`
    // (one that overruns is left behind, said in the log), then forgets them. Runs once.
    static void run(std::chrono::milliseconds limit = std::chrono::seconds(5));
    // Whether run has been called.
    [[nodiscard]] static bool hasRun();
    // Forgets every step and that it has run (tests between cases).
    static void reset();
};

} // namespace qn
