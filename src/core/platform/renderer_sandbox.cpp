#include "core/platform/renderer_sandbox.h"

#include <QCoreApplication>
#include <QStringList>

#ifdef Q_OS_LINUX
#include <sched.h>
#include <sys/wait.h>

#include <cerrno>
#include <unistd.h>
#endif

namespace qn {

namespace {

#ifdef Q_OS_LINUX
// Asks in a child process, which then ends: a process of this user makes a user namespace, and PID
// and network namespaces inside it.
bool userNamespacesWork()
{
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0)
        ::_exit(::unshare(CLONE_NEWUSER) == 0 && ::unshare(CLONE_NEWPID | CLONE_NEWNET) == 0 ? 0 : 1);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
#endif

} // namespace

RendererSandbox RendererSandbox::decide(const Facts& facts)
{
    if (!facts.turnedOffBy.isEmpty())
        return {State::turnedOff, QStringLiteral("turned off by %1").arg(facts.turnedOffBy)};
    if (facts.root)
        return {State::unavailable, QStringLiteral("the app runs as root, and the sandbox does not run for root")};
    if (!facts.userNamespaces)
        return {State::unavailable, QStringLiteral("this system does not let the app's user make user namespaces")};
    return {};
}

RendererSandbox::Facts RendererSandbox::factsHere()
{
    Facts facts;
    if (qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        facts.turnedOffBy = QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX");
    else if (qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").split(QLatin1Char(' ')).contains(QStringLiteral("--no-sandbox"))
             || (QCoreApplication::instance() && QCoreApplication::arguments().contains(QStringLiteral("--no-sandbox"))))
        facts.turnedOffBy = QStringLiteral("--no-sandbox");
#ifdef Q_OS_LINUX
    facts.root = ::geteuid() == 0;
    // Asked only where the answer matters.
    facts.userNamespaces = !facts.turnedOffBy.isEmpty() || facts.root || userNamespacesWork();
#endif
    return facts;
}

const RendererSandbox& RendererSandbox::here()
{
    static const RendererSandbox sandbox = decide(factsHere());
    return sandbox;
}

} // namespace qn
