// Runner of the proxy suite: the process moves into a network namespace of its own first (while it
// still has one thread, so every later thread is in it too). There the suite runs localnet on the
// local profile's fixed ports, real proxies, a log database, and a namespace for the node joined to
// it by a veth pair, without touching the machine's own network or another run's ports.
#include "app/app.h"
#include "app/application.h"
#include "core/platform/web_engine.h"

#include <gtest/gtest.h>

#include <QtGlobal>

#include <sched.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--gtest_list_tests") {
            ::testing::InitGoogleTest(&argc, argv);
            return RUN_ALL_TESTS();
        }
    }
    if (qEnvironmentVariableIsEmpty("QUENLO_PROXY_NAMESPACE")) {
        if (::geteuid() == 0 && ::unshare(CLONE_NEWNET) == 0 && std::system("ip link set lo up") == 0)
            qputenv("QUENLO_PROXY_NAMESPACE", "own");
        else
            qputenv("QUENLO_PROXY_NAMESPACE", "unavailable (the suite needs root, unshare and ip)");
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", "Europe/Berlin");
    qn::webEngine::prepare();
    qn::registerUrlSchemes();
    ::testing::InitGoogleTest(&argc, argv);
    qn::Application app(argc, argv);
    return RUN_ALL_TESTS();
}
