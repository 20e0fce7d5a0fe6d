#include "core/async/termination.h"

#include "core/async/spawn.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <map>
#include <sys/socket.h>
#include <unistd.h>

namespace qn {

namespace {

int signalPipe[2] = {-1, -1};
bool terminating = false;

std::multimap<int, Termination::Step>& steps()
{
    static std::multimap<int, Termination::Step> list;
    return list;
}

extern "C" void onTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[0], &byte, 1);
}

} // namespace

void Termination::install()
{
    if (signalPipe[0] >= 0 || !QCoreApplication::instance())
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier] {
        char byte;
        [[maybe_unused]] const auto read = ::read(signalPipe[1], &byte, 1);
        if (terminating)
            return;
        spawn(Termination::terminate());
        (void)notifier;
    });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

void Termination::addStep(int order, Step step)
{
    steps().emplace(order, std::move(step));
    install();
}

bool Termination::isTerminating() { return terminating; }

QCoro::Task<> Termination::terminate(int exitCode)
{
    if (terminating)
        co_return;
    terminating = true;
    // A step may add or remove nothing while this runs: walk a copy.
    const std::multimap<int, Step> list = steps();
    for (const auto& entry : list) {
        std::exception_ptr failure;
        try {
            co_await entry.second();
        } catch (...) {
            failure = std::current_exception(); // one failing step does not keep the others from running
        }
        (void)failure;
    }
    QCoreApplication::exit(exitCode);
}

} // namespace qn
