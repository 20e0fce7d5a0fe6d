/*
 * Checks how the app comes up and how the loading overlay guards it. StartupTest registers a fake
 * screen and the window services around its own window, then goes through runApp, which mounts the
 * root view first and shows the window later. OverlayTest skips that path and builds the root view
 * directly, with one button whose clicks are counted. The overlay is reached through static calls
 * and so is shared by the tests; both fixtures dismiss it before the base teardown.
 */
#include "await.h"
#include "app_fixture.h"
#include "fakes.h"

#include "app/app.h"
#include "core/injection/service_registry.h"
#include "core/platform/platform.h"
#include "core/platform/qt_platform.h"
#include "core/platform/qt_web_view_window.h"
#include "app/crash_capture.h"
#include "feature/node/wallet_controller.h"
#include "core/overlay/loading_overlay.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

namespace qn {
namespace {

using test::AppFixture;

class StartupTest : public AppFixture {
protected:
    // The fake screen fixes the display at 1920 × 1080, so the expected window size does not
    // depend on the machine. The window manager works on the fixture's own window.
    void SetUp() override
    {
        AppFixture::SetUp();
        Platform::registerScreen(std::make_shared<test::FakeScreen>(QSize(1920, 1080)));
        Platform::registerWindowManager(std::make_shared<QtWindowManager>(&window));
        Platform::registerWebViewWindows(std::make_shared<QtWebViewWindowService>());
    }
    void TearDown() override
    {
        LoadingOverlay::dismiss();
        AppFixture::TearDown();
    }
    QMainWindow window;
};

TEST_F(StartupTest, WindowTakesTheDisplaySizeCentredAndIsShownOnlyWhenReady)
{
    test::await(runApp({}));
    // The root view is mounted while the window is still being prepared.
    EXPECT_NE(window.findChild<MyApp*>(), nullptr);
    EXPECT_FALSE(window.isVisible());

    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isVisible(); }, 5000));
    EXPECT_EQ(window.size(), QSize(1920, 1080));
    // Centred up to the window frame, whose margins some platforms add after the window is placed.
    const QMargins frame = window.windowHandle()->frameMargins();
    const QPoint offset = window.frameGeometry().center() - window.screen()->geometry().center();
    // The centre may be off by the frame's margin, or by 1 pixel without a frame, since QRect
    // rounds the centre of an even size. A left margin of 8 allows up to 8.
    EXPECT_LE(std::abs(offset.x()), std::max(1, frame.left())) << offset.x();
    EXPECT_LE(std::abs(offset.y()), std::max(1, frame.top())) << offset.y();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Quenlo Network"));
    EXPECT_TRUE(CrashCapture::eventErrorListenerInstalled());
    // The registry was filled on the way, without creating anything.
    EXPECT_TRUE(ServiceRegistry::instance().isRegistered<WalletController>());
    EXPECT_FALSE(ServiceRegistry::instance().isInstantiated<WalletController>());
}

class OverlayTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        root.resize(400, 600);
        button = new QPushButton(QStringLiteral("Go"), &root);
        root.setHome(button);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        root.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
    }
    void TearDown() override
    {
        LoadingOverlay::dismiss();
        AppFixture::TearDown();
    }
    // Starts with an empty home, which SetUp replaces by the button.
    MyApp root{new QWidget};
    QPushButton* button = nullptr;
    int clicks = 0;
};

TEST_F(OverlayTest, BlocksInputWhileShownAndLooksAsConfigured)
{
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    // The corner before the overlay is shown, as the base for the dimmed colour: a red of 200 must
    // come out as 100, give or take 2.
    const QColor unmasked = root.grab().toImage().pixelColor(5, 5);

    LoadingOverlay::show();
    LoadingOverlay* overlay = LoadingOverlay::current();
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(overlay->geometry(), root.rect());

    // QTest sends these events to the button itself, whatever lies on top, so an overlay that
    // merely covers the page would not keep the count at 1.
    QTest::mouseClick(button, Qt::LeftButton);
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(clicks, 1) << "input reached the page under the overlay";

    const QImage image = root.grab().toImage();
    // The box reaches about 37 pixels to each side of the centre, so 30 to the left is still
    // inside it.
    const QPoint centre = root.rect().center();
    // Inside the 75 × 75 yellow box, away from the spinner.
    EXPECT_EQ(image.pixelColor(centre + QPoint(-30, 0)).rgb(), QColor(0xFF, 0xEE, 0x54).rgb());
    // Outside it: the page dimmed by half-transparent black.
    const QColor masked = image.pixelColor(5, 5);
    EXPECT_NEAR(masked.red(), unmasked.red() / 2, 2);
    EXPECT_NEAR(masked.green(), unmasked.green() / 2, 2);

    // A click on the mask does not dismiss it.
    QTest::mouseClick(overlay, Qt::LeftButton);
    EXPECT_TRUE(LoadingOverlay::isShown());

    LoadingOverlay::dismiss();
    // Dismissing hides the overlay but keeps the object, so the pointer can still be used here.
    EXPECT_FALSE(overlay->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
}

TEST_F(OverlayTest, ShowBeforeTheHostExistsAppliesWhenItIsCreated)
{
    LoadingOverlay::dismiss();
    // With the overlay deleted, show() has no widget to act on. The request must be remembered
    // until the next MyApp creates one.
    delete LoadingOverlay::current();
    LoadingOverlay::show();
    MyApp another{new QWidget};
    another.resize(200, 200);
    another.show();
    ASSERT_NE(LoadingOverlay::current(), nullptr);
    EXPECT_TRUE(LoadingOverlay::current()->isVisible());
}

} // namespace
} // namespace qn
