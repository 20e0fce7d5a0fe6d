#pragma once

#include "await.h"
#include "await_advancing.h"
#include "home/home_fakes.h"
#include "memory_store.h"

#include "core/storage/secure_storage.h"
#include "core/storage/storage_keys.h"
#include "feature/app/data/auth_local_data_source.h"
#include "feature/node/home_controller.h"

#include <memory>

namespace qn::test {

// A node on a job channel of the test's own (localnet's): the real HomeController with `scraper`,
// a repository that knows one user, signed in with that user's principal.
struct NodeOnChannel {
    NodeOnChannel(const std::shared_ptr<MemoryStore>& store, ScrapService& scraper, const QString& wsBase)
        : storage(store)
        , authLocal(storage)
    {
        UserDataEntity user;
        user.userPrincipalId = QStringLiteral("em77e-bvlzu-aq");
        repository.userData = user;
        store->set(StorageKeys::principalId, user.userPrincipalId);
        controller = std::make_unique<HomeController>(repository, scraper, authLocal, wsBase);
    }

    // Loads the user and switches the node on: true once the channel has registered it.
    [[nodiscard]] bool switchOn()
    {
        await(controller->getUserData());
        await(controller->setActive(true, webView));
        return waitUntil([&] { return controller->channel().wsClientId().has_value(); });
    }

    SecureStorage storage;
    AuthLocalDataSource authLocal;
    FakeHomeRepository repository;
    std::shared_ptr<FakeWebView> webView = std::make_shared<FakeWebView>();
    std::unique_ptr<HomeController> controller;
};

} // namespace qn::test
