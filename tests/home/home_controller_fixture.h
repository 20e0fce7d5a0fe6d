#pragma once

// The node worker against localnet's job channel, with fakes for the repository and the scraper:
// the fixture of its tests.
#include "app_fixture.h"
#include "await.h"
#include "home_fakes.h"
#include "localnet_process.h"

#include "core/diagnostics/file_logger.h"
#include "core/log/log.h"
#include "core/network/web_socket_service.h"
#include "core/storage/secure_storage.h"
#include "core/storage/storage_keys.h"
#include "feature/app/data/auth_local_data_source.h"
#include "feature/node/home_controller.h"

#include <QTest>

namespace qn {

// How a failing check prints a node status.
inline void PrintTo(const NodeStatus& status, std::ostream* out) { *out << status.text().toStdString(); }

} // namespace qn

namespace qn::test {

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

inline const QString kPrincipal = QStringLiteral("em77e-bvlzu-aq");

class HomeControllerTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        ASSERT_TRUE(localnet.isRunning());
        storage = std::make_unique<SecureStorage>(store);
        authLocal = std::make_unique<AuthLocalDataSource>(*storage);
        UserDataEntity user;
        user.userPrincipalId = kPrincipal;
        user.balance = 10;
        repository.userData = user;
        store->set(StorageKeys::principalId, kPrincipal); // the signed-in session's
        controller = std::make_unique<HomeController>(repository, scraper, *authLocal, localnet.wsBase());
        await(controller->getUserData());
    }
    void TearDown() override
    {
        controller.reset();
        AppFixture::TearDown();
    }
    const HomeState& state() const { return controller->state(); }
    Json received() { return localnet.control("GET", QStringLiteral("/_control/ws/received")); }
    // The frames localnet received whose "text" is `kind` (or registrations when kind is empty).
    std::vector<Json> receivedOf(const std::string& kind)
    {
        std::vector<Json> out;
        for (const auto& frame : received()) {
            const std::string text = frame.get<std::string>();
            Json j = Json::parse(text, nullptr, false);
            if (j.is_object() && j.value("text", std::string()) == kind)
                out.push_back(j);
        }
        return out;
    }
    void switchOn()
    {
        await(controller->setActive(true, webView));
        ASSERT_TRUE(state().node.isConnected());
        ASSERT_TRUE(QTest::qWaitFor([this] { return controller->channel().wsClientId().has_value(); }, 5000));
    }
    void waitFor(const std::function<bool()>& condition) { ASSERT_TRUE(QTest::qWaitFor(condition, 5000)); }
    // Lets virtual time pass in steps with the event loop turning between them, as it does in real
    // time: what the network answers (a pong to the channel's ping, a frame) arrives between two steps.
    void pass(std::chrono::milliseconds total, std::chrono::milliseconds step = std::chrono::seconds(1))
    {
        for (std::chrono::milliseconds passed{0}; passed < total; passed += step) {
            clock->advance(std::min(step, total - passed));
            QTest::qWait(2);
        }
    }

    LocalnetProcess localnet;
    FakeHomeRepository repository;
    FakeScrapService scraper;
    std::shared_ptr<FakeWebView> webView = std::make_shared<FakeWebView>();
    std::unique_ptr<SecureStorage> storage;
    std::unique_ptr<AuthLocalDataSource> authLocal;
    std::unique_ptr<HomeController> controller;
};


} // namespace qn::test
