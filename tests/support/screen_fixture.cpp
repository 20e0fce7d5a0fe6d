#include "screen_fixture.h"

#include "await.h"
#include "fakes.h"

#include "app/app.h"
#include "app/configure_dependencies.h"
#include "core/env/app_env.h"
#include "core/network/egress_guard.h"
#include "core/platform/browser_profiles.h"
#include "core/overlay/loading_overlay.h"
#include "core/platform/platform.h"
#include "core/platform/qt_platform.h"
#include "core/platform/qt_web_view_window.h"
#include "core/storage/storage_keys.h"

#include <QTest>
#include <QVBoxLayout>

namespace qn::test {

ServiceAddresses wireToLocalnet(LocalnetProcess& localnet)
{
    const auto hostPort = [](const QString& origin) { return QStringLiteral("127.0.0.1:%1").arg(QUrl(origin).port()); };
    const AddressPolicy jobs(QStringList{localnet.xWebHostPort()});
    const AddressPolicy engine(QStringList{localnet.xWebHostPort(), hostPort(localnet.xOrigin())});
    EgressGuard::instance().setPolicy(engine);
    // The profile of the X session: the X login sheet's pages, and the application's scheme that ends it.
    BrowserProfiles::instance().setPolicy(engine.withDocumentScheme(appEnv().deepLinkScheme()));
    Platform::registerWebViewWindows(std::make_shared<QtWebViewWindowService>(jobs));
    ServiceAddresses addresses{localnet.apiBase(), localnet.wsBase(), localnet.xOrigin(), IcSettings::fromEnv(), jobs, XWeb(QUrl(localnet.xWebOrigin()))};
    addresses.ic.gateway = QUrl(localnet.icOrigin());
    return addresses;
}

void ScreenFixture::SetUp()
{
    AppFixture::SetUp();
    localnet = std::make_unique<LocalnetProcess>(localnetArguments());
    ASSERT_TRUE(localnet->isRunning());
    localnet->control("POST", QStringLiteral("/_control/ic/time"), {{"ms", clock->now().toMSecsSinceEpoch()}});
    Platform::registerScreen(std::make_shared<FakeScreen>(QSize(1920, 1080)));
    Platform::registerAppInfo(std::make_shared<QtAppInfo>());
    LoadingOverlay::configure(LoadingOverlayStyle{});
    await(configureDependencies(wireToLocalnet(*localnet)));
}

void ScreenFixture::TearDown()
{
    window.reset();
    processEvents();
    LoadingOverlay::dismiss();
    AppFixture::TearDown();
    localnet.reset();
}

MyApp& ScreenFixture::openApp(QSize size)
{
    window = std::make_unique<QWidget>();
    window->resize(size);
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    app = new MyApp;
    layout->addWidget(app);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    return *app;
}

Navigator* ScreenFixture::navigator() const { return app->navigator(); }

void ScreenFixture::click(const QString& name)
{
    auto* button = find<QAbstractButton>(name);
    ASSERT_NE(button, nullptr) << name.toStdString();
    ASSERT_TRUE(button->isVisible()) << name.toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
}

QString ScreenFixture::storedPrincipal() const { return store->get(StorageKeys::principalId).value_or(QString()); }

void ScreenFixture::registerUser(const QString& principal, const nlohmann::ordered_json& documents)
{
    localnet->control("PUT", QStringLiteral("/_control/users/") + principal, documents);
}

} // namespace qn::test
