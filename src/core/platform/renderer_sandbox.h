#pragma once

#include <QString>

namespace qn {

// Whether the web engine's renderers run in the engine's sandbox here. Job pages are pages a
// backend names, rendered by an engine whose Chromium may be years old: the sandbox (seccomp
// filters and namespaces of their own for every renderer) is the machine's main defence against
// them. The app never turns it off; the environment may (QTWEBENGINE_DISABLE_SANDBOX, which the test
// scripts set when they run as root), and then job pages run without it, said in the log. Where it
// cannot run, the engine is not started at all (it would end the process), and jobs are refused.
struct RendererSandbox {
    enum class State {
        on,
        turnedOff,   // by the environment: jobs run, and the log says they run without it
        unavailable, // the engine would not start: no page is opened, jobs are refused
    };
    State state = State::on;
    // Why it is not on, in English for the log (what turned it off, or what is missing).
    QString why;

    // What the decision rests on.
    struct Facts {
        bool root = false;
        // What turns it off: QTWEBENGINE_DISABLE_SANDBOX, or --no-sandbox among the engine's switches.
        QString turnedOffBy;
        // Whether a process of this user may make a user namespace (and PID and network
        // namespaces in it), as the engine's sandbox does for each renderer.
        bool userNamespaces = true;
    };
    [[nodiscard]] static RendererSandbox decide(const Facts& facts);
    // The facts of this process and machine.
    [[nodiscard]] static Facts factsHere();
    // Decided at the first call, for the life of the process.
    [[nodiscard]] static const RendererSandbox& here();

    // What a refused job's reason says (recorded in English, shown translated).
    static constexpr const char* kJobsRefused = QT_TRANSLATE_NOOP("Reasons", "the browser's sandbox cannot run on this computer");
};

} // namespace qn
