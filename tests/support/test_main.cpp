// Test runner: one application object for the whole process, as the app has.
#include "app/app.h"
#include "app/application.h"
#include "core/platform/web_engine.h"

#include <gtest/gtest.h>

#include <QtGlobal>

#include <string_view>

int main(int argc, char** argv)
{
    // Listing the tests (what the build's test discovery does) needs no application object: none is
    // made, so listing asks nothing of the environment (no runtime folder, no display).
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--gtest_list_tests") {
            ::testing::InitGoogleTest(&argc, argv);
            return RUN_ALL_TESTS();
        }
    }
    // Suites that want a display use the test run's virtual one when it has one: its Wayland
    // compositor in the Wayland pass, else its Xvfb; the rest, and these without one, draw offscreen.
    if (!qEnvironmentVariableIsEmpty("QUENLO_TEST_WANTS_DISPLAY")) {
        if (!qEnvironmentVariableIsEmpty("QUENLO_TEST_WAYLAND_PASS") && !qEnvironmentVariableIsEmpty("QUENLO_TEST_WAYLAND")) {
            qputenv("WAYLAND_DISPLAY", qgetenv("QUENLO_TEST_WAYLAND"));
            qputenv("QT_QPA_PLATFORM", "wayland");
        } else if (!qEnvironmentVariableIsEmpty("QUENLO_TEST_DISPLAY")) {
            qputenv("DISPLAY", qgetenv("QUENLO_TEST_DISPLAY"));
            qputenv("QT_QPA_PLATFORM", "xcb");
        }
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Local midnight and date formats are tested in a fixed zone with a daylight-saving change.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", "Europe/Berlin");
    qn::webEngine::prepare();
    qn::registerUrlSchemes();
    ::testing::InitGoogleTest(&argc, argv);
    qn::Application app(argc, argv);
    return RUN_ALL_TESTS();
}
