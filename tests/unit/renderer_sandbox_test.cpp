// When the browser's sandbox is on, turned off by the environment, or cannot run.
#include "core/platform/renderer_sandbox.h"

#include <gtest/gtest.h>

namespace qn {
namespace {

TEST(RendererSandboxTest, TheDecisionTable)
{
    using State = RendererSandbox::State;
    struct Case {
        RendererSandbox::Facts facts;
        State state;
        const char* why;
    };
    const Case cases[] = {
        {{.root = false, .turnedOffBy = {}, .userNamespaces = true}, State::on, ""},
        // What the environment turns off stays off, for root too: the test scripts' runs.
        {{.root = true, .turnedOffBy = QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), .userNamespaces = false}, State::turnedOff,
         "turned off by QTWEBENGINE_DISABLE_SANDBOX"},
        {{.root = false, .turnedOffBy = QStringLiteral("--no-sandbox"), .userNamespaces = true}, State::turnedOff, "turned off by --no-sandbox"},
        // The engine would end the process: it is not started.
        {{.root = true, .turnedOffBy = {}, .userNamespaces = true}, State::unavailable, "the app runs as root, and the sandbox does not run for root"},
        {{.root = false, .turnedOffBy = {}, .userNamespaces = false}, State::unavailable,
         "this system does not let the app's user make user namespaces"},
    };
    for (const Case& c : cases) {
        const RendererSandbox sandbox = RendererSandbox::decide(c.facts);
        EXPECT_EQ(sandbox.state, c.state) << c.why;
        EXPECT_EQ(sandbox.why, QString::fromLatin1(c.why));
    }
}

} // namespace
} // namespace qn
