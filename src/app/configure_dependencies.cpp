#include "app/configure_dependencies.h"

#include "app/notifications/node_notifications.h"
#include "app/overlay_http_observer.h"

#include <QDir>

#include "core/env/app_env.h"
#include "core/injection/service_registry.h"
#include "core/log/log.h"
#include "core/network/network.h"
#include "core/platform/path_provider.h"
#include "core/platform/platform.h"
#include "core/platform/system_events.h"
#include "core/platform/web_engine.h"
#include "core/storage/app_settings.h"
#include "core/storage/secure_storage.h"
#include "core/storage/storage_keys.h"
#include "feature/app/data/app_data_source.h"
#include "feature/app/data/auth_local_data_source.h"
#include "feature/app/data/auth_repository.h"
#include "feature/app/data/internet_identity_service.h"
#include "feature/app/data/twitter_service.h"
#include "feature/app/presentation/app_controller.h"
#include "feature/node/activity/activity_log.h"
#include "feature/node/data/home_remote_data_source.h"
#include "feature/node/scraper/desktop_scrap_service.h"
#include "feature/node/data/home_repository.h"
#include "feature/node/home_controller.h"
#include "feature/node/node_switch.h"
#include "feature/node/scrap_service.h"
#include "feature/referral/data/referral_data_source.h"
#include "feature/referral/data/referral_repository.h"
#include "feature/referral/presentation/referral_controller.h"
#include "feature/rewards/presentation/reward_controller.h"
#include "feature/utils/desktop_webview_utils.h"
#include "feature/node/wallet_controller.h"

namespace qn {

ServiceAddresses ServiceAddresses::fromEnv()
{
    return ServiceAddresses{appEnv().baseUrl(), appEnv().wsUrl(), appEnv().twitterApiHost(), IcSettings::fromEnv()};
}

namespace {

// The factories are made in plain functions: GCC 12 miscompiles lambdas that capture by copy
// inside a coroutine (one reference of the copy goes missing).

// What goes before a sign-out erases the session: the node worker stops (when it was ever made),
// and the X web session of this computer goes with the browser data it lives in (out of the
// engine at once, off the disk as the job windows close).
QCoro::Task<> stopNodeForSignOut(ServiceRegistry& registry)
{
    QCoro::Task<bool> erase = webEngine::eraseBrowserData(getUserDataFolderPath());
    if (registry.isInstantiated<HomeController>())
        co_await registry.get<HomeController>().signOut();
    if (!co_await std::move(erase))
        Log::info(QStringLiteral("Sign-out: the browser data is erased before its next use"));
}

// The activity database, beside the log files.
QString activityDatabasePath() { return QDir(Platform::paths().applicationSupportDirectory()).filePath(QStringLiteral("QuenloNetwork/activity.sqlite")); }

std::shared_ptr<AppController> makeAppController(ServiceRegistry& registry)
{
    auto controller = std::make_shared<AppController>(registry.get<AuthRepository>(), registry.get<AuthLocalDataSource>());
    controller->setSignOutStep([&registry] { return stopNodeForSignOut(registry); });
    return controller;
}

void registerFirstRows(ServiceRegistry& registry, const ServiceAddresses& addresses)
{
    registry.registerSingleton<SecureStorage>(std::make_shared<SecureStorage>(Platform::secureStore()));
    registry.registerLazySingleton<ScrapService>(
        [jobs = addresses.jobs, x = addresses.xWeb] { return std::make_shared<DesktopScrapService>(Platform::secureStore(), Platform::webViewWindows(), jobs, x); });
    registry.registerLazySingleton<WalletController>([] { return std::make_shared<WalletController>(); });
    registry.registerLazySingleton<AuthLocalDataSource>(
        [&registry] { return std::make_shared<AuthLocalDataSource>(registry.get<SecureStorage>()); });
}

std::function<QCoro::Task<std::shared_ptr<Network>>()> networkFactory(ServiceRegistry& registry, const ServiceAddresses& addresses)
{
    return [&registry, apiBase = addresses.apiBase]() -> QCoro::Task<std::shared_ptr<Network>> {
        auto network = std::make_shared<Network>(registry.get<SecureStorage>().reader(StorageKeys::principalId), apiBase);
        // A 401 or an unreadable store signs the user out through the session flow.
        network->setSignOut([&registry]() -> QCoro::Task<> {
            // The backend ended the session: told on the desktop too (the window may be closed).
            if (NodeNotifications* notifications = NodeNotifications::instance())
                notifications->signedOut();
            co_await registry.get<AppController>().onLogout();
        });
        network->setObserver(std::make_shared<OverlayHttpObserver>());
        co_await network->initialize();
        co_return network;
    };
}

void registerRowsAfterNetwork(ServiceRegistry& registry, const ServiceAddresses& addresses)
{
    registry.registerLazySingleton<HomeRemoteDataSource>(
        [&registry] { return std::make_shared<HomeRemoteDataSource>(registry.get<Network>()); });
    registry.registerLazySingleton<ReferralDataSource>([&registry] { return std::make_shared<ReferralDataSource>(registry.get<Network>()); });
    registry.registerLazySingleton<AppDataSource>([&registry] { return std::make_shared<AppDataSource>(registry.get<Network>()); });
    registry.registerLazySingleton<TwitterService>([&registry, xApiHost = addresses.xApiHost] {
        return std::make_shared<TwitterService>(
            registry.get<Network>(), TwitterService::Credentials{appEnv().twitterConsumerKey(), appEnv().twitterConsumerSecret(), xApiHost});
    });
    registry.registerLazySingleton<InternetIdentityService>([&registry, ic = addresses.ic] {
        return std::make_shared<InternetIdentityService>(registry.get<AuthLocalDataSource>(), DelegationValidation(ic));
    });
    registry.registerLazySingleton<ReferralRepository>(
        [&registry] { return std::make_shared<ReferralRepositoryImpl>(registry.get<ReferralDataSource>()); });
    registry.registerLazySingleton<HomeRepository>(
        [&registry] { return std::make_shared<HomeRepositoryImpl>(registry.get<HomeRemoteDataSource>()); });
    registry.registerLazySingleton<RewardController>([&registry] { return std::make_shared<RewardController>(registry.get<HomeRepository>()); });
    registry.registerLazySingleton<AuthRepository>([&registry] {
        return std::make_shared<AuthRepositoryImpl>(registry.get<TwitterService>(), registry.get<InternetIdentityService>(),
                                                    registry.get<AuthLocalDataSource>(), registry.get<AppDataSource>());
    });
    registry.registerLazySingleton<AppController>([&registry] { return makeAppController(registry); });
    registry.registerLazySingleton<ActivityLog>([] { return std::make_shared<ActivityLog>(activityDatabasePath()); });
    registry.registerLazySingleton<HomeController>([&registry, wsUrl = addresses.wsUrl] {
        auto controller = std::make_shared<HomeController>(registry.get<HomeRepository>(), registry.get<ScrapService>(),
                                                           registry.get<AuthLocalDataSource>(), wsUrl);
        controller->setActivityLog(registry.getShared<ActivityLog>());
        controller->setLimits(NodeLimits::fromSettings(Platform::settings()));
        if (SystemEvents* events = Platform::systemEvents())
            controller->watchSystem(*events, JobChannel::networkWatchFor(wsUrl));
        return controller;
    });
    registry.registerLazySingleton<NodeSwitch>([&registry] { return std::make_shared<NodeSwitch>(registry.get<HomeController>()); });
    registry.registerLazySingleton<ReferralController>(
        [&registry] { return std::make_shared<ReferralController>(registry.get<HomeController>(), registry.get<ReferralRepository>()); });
}

// Rows are added in their fixed order: the secure store, the page scraper, the wallet, the local
// auth data source, then (after the HTTP client's asynchronous registration) the data sources,
// repositories and state holders.
QCoro::Task<> configure(std::shared_ptr<const ServiceAddresses> addresses)
{
    ServiceRegistry& registry = ServiceRegistry::instance();
    registerFirstRows(registry, *addresses);
    co_await registry.registerSingletonAsync<Network>(networkFactory(registry, *addresses));
    registerRowsAfterNetwork(registry, *addresses);
}

} // namespace

QCoro::Task<> configureDependencies(ServiceAddresses addresses) { return configure(std::make_shared<const ServiceAddresses>(std::move(addresses))); }

QCoro::Task<> configureDependencies() { return configureDependencies(ServiceAddresses::fromEnv()); }

} // namespace qn
