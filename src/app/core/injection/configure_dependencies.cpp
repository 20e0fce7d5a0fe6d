#include "app/core/injection/configure_dependencies.h"

#include "app/core/injection/service_registry.h"
#include "feature/home/wallet_controller.h"

namespace qn {

QCoro::Task<> configureDependencies()
{
    ServiceRegistry& registry = ServiceRegistry::instance();

    // Rows are added here in their fixed order as their types come into being: the secure store,
    // the page scraper, the wallet, the local auth data source, then (after the HTTP client's
    // asynchronous registration) the data sources, repositories and state holders.
    registry.registerLazySingleton<WalletController>([] { return std::make_shared<WalletController>(); });
    co_return;
}

} // namespace qn
