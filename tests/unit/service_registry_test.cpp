/*
 * Checks the registry that creates and hands out the program's shared objects, first with small
 * local types and then with the real setup in configureDependencies(). Objects can be registered
 * ready-made, through a factory that runs at the first lookup, or through a coroutine that
 * delivers them later. The registry is one instance for the whole process, so the first fixture
 * empties it after each test.
 */
#include "await.h"
#include "app_fixture.h"

#include "core/env/app_env.h"
#include "app/configure_dependencies.h"
#include "core/network/network.h"
#include "core/storage/secure_storage.h"
#include "feature/app/data/app_data_source.h"
#include "feature/app/data/auth_local_data_source.h"
#include "feature/node/data/home_remote_data_source.h"
#include "feature/node/data/home_repository.h"
#include "feature/referral/data/referral_data_source.h"
#include "feature/referral/data/referral_repository.h"
#include "core/injection/service_registry.h"
#include "feature/node/wallet_controller.h"

#include <gtest/gtest.h>

#include <QCoroTask>
#include <QCoroTimer>
#include <QTimer>

namespace qn {
namespace {

struct Repository {
    virtual ~Repository() = default;
    [[nodiscard]] virtual int answer() const = 0;
};
struct RepositoryImpl final : Repository {
    [[nodiscard]] int answer() const override { return 42; }
};
// Holds only a reference, so the repository must outlive the service. The registry's order of
// destruction has to respect that.
struct Service {
    explicit Service(Repository& r)
        : repository(r)
    {
    }
    Repository& repository;
};
struct Unregistered {};

class ServiceRegistryTest : public ::testing::Test {
protected:
    // Without the reset, the next test to register Repository would fail, because registering a
    // type twice throws. Some factories also refer to local variables of the test that has just
    // ended.
    void TearDown() override { registry.reset(); }
    ServiceRegistry& registry = ServiceRegistry::instance();
};

TEST_F(ServiceRegistryTest, SingletonReturnsTheGivenInstance)
{
    auto given = std::make_shared<RepositoryImpl>();
    registry.registerSingleton<Repository>(given);
    EXPECT_EQ(&registry.get<Repository>(), given.get());
    EXPECT_EQ(registry.get<Repository>().answer(), 42);
    EXPECT_TRUE(registry.isInstantiated<Repository>());
}

TEST_F(ServiceRegistryTest, LazySingletonIsCreatedOnFirstLookupOnly)
{
    int created = 0;
    registry.registerLazySingleton<Repository>([&created] {
        ++created;
        return std::make_shared<RepositoryImpl>();
    });
    // Being registered and being instantiated are separate states: the type is known here although
    // its factory has not run.
    EXPECT_TRUE(registry.isRegistered<Repository>());
    EXPECT_FALSE(registry.isInstantiated<Repository>());
    EXPECT_EQ(created, 0);

    Repository& first = registry.get<Repository>();
    Repository& second = registry.get<Repository>();
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(created, 1);
    // Registered under the interface, the instance is the implementation.
    EXPECT_NE(dynamic_cast<RepositoryImpl*>(&first), nullptr);
}

TEST_F(ServiceRegistryTest, LazyFactoryCreatesItsDependenciesThroughTheRegistry)
{
    registry.registerLazySingleton<Repository>([] { return std::make_shared<RepositoryImpl>(); });
    // The factory looks up its dependency when it runs, not when it is registered, so one lookup
    // of Service creates both objects.
    registry.registerLazySingleton<Service>([this] { return std::make_shared<Service>(registry.get<Repository>()); });
    EXPECT_FALSE(registry.isInstantiated<Repository>());
    Service& service = registry.get<Service>();
    EXPECT_TRUE(registry.isInstantiated<Repository>());
    EXPECT_EQ(&service.repository, &registry.get<Repository>());
}

TEST_F(ServiceRegistryTest, LookupOfUnregisteredTypeThrowsWithItsName)
{
    try {
        (void)registry.get<Unregistered>();
        // Reached only if the lookup did not throw; without it the test would pass in that case.
        FAIL() << "expected ServiceNotRegistered";
    } catch (const ServiceNotRegistered& e) {
        // Only part of the message is compared, since the text around the type name is not fixed
        // here.
        EXPECT_NE(std::string(e.what()).find("Unregistered"), std::string::npos) << e.what();
    }
}

TEST_F(ServiceRegistryTest, RegisteringATypeTwiceIsAnError)
{
    registry.registerSingleton<Repository>(std::make_shared<RepositoryImpl>());
    EXPECT_THROW(registry.registerSingleton<Repository>(std::make_shared<RepositoryImpl>()), std::logic_error);
}

TEST_F(ServiceRegistryTest, AsyncSingletonCanBeLookedUpOnlyAfterItsFactoryCompleted)
{
    bool release = false;
    auto registration = registry.registerSingletonAsync<Repository>([&release]() -> QCoro::Task<std::shared_ptr<Repository>> {
        // Each pass waits one millisecond on a timer and gives control back to the event loop, so
        // the factory stays unfinished until the flag is set.
        while (!release) {
            QTimer t;
            t.start(1);
            co_await qCoro(t).waitForTimeout();
        }
        co_return std::make_shared<RepositoryImpl>();
    });
    EXPECT_TRUE(registry.isRegistered<Repository>());
    // While the factory is still running, isRegistered() already says yes but a lookup throws as
    // if the type were unknown.
    EXPECT_THROW((void)registry.get<Repository>(), ServiceNotRegistered);

    // The flag must be set before awaiting, or the factory would keep looping and the await would
    // not return.
    release = true;
    test::await(std::move(registration));
    EXPECT_EQ(registry.get<Repository>().answer(), 42);
}

TEST_F(ServiceRegistryTest, ResetDestroysLazilyCreatedObjectsBeforeTheOnesTheyUse)
{
    std::vector<std::string> destroyed;
    struct Tracked {
        std::vector<std::string>* log;
        std::string name;
        // Copies write to the log as well, so the temporaries passed to make_shared leave entries
        // before the reset.
        ~Tracked() { log->push_back(name); }
    };
    struct Base : Tracked {};
    struct User : Tracked {
        Base* base;
    };
    registry.registerLazySingleton<Base>([&] { return std::make_shared<Base>(Base{{&destroyed, "base"}}); });
    // User is looked up first, but its factory asks for Base, so Base is complete before User.
    // Destroying in the reverse order keeps the plain pointer in User valid until User is gone.
    registry.registerLazySingleton<User>([&] { return std::make_shared<User>(User{{&destroyed, "user"}, &registry.get<Base>()}); });
    (void)registry.get<User>();
    destroyed.clear(); // temporaries of the factories
    // The reset has to happen inside the test: the destructors write into the local vector, which
    // no longer exists when TearDown() runs.
    registry.reset();
    EXPECT_EQ(destroyed, (std::vector<std::string>{"user", "base"}));
    EXPECT_FALSE(registry.isRegistered<Base>());
}

class ConfigureDependenciesTest : public test::AppFixture {};

TEST_F(ConfigureDependenciesTest, RegistersInOrderAndCreatesOnlyWhatItMust)
{
    ServiceRegistry& registry = ServiceRegistry::instance();
    test::await(configureDependencies());
    EXPECT_TRUE(registry.isInstantiated<SecureStorage>());
    // The HTTP client's registration completes with its initialised instance.
    EXPECT_TRUE(registry.isInstantiated<Network>());
    // These states must be read before the first get() below, because a lookup creates the object
    // and whatever its factory asks for.
    for (bool lazy : {registry.isInstantiated<WalletController>(), registry.isInstantiated<AuthLocalDataSource>(),
                      registry.isInstantiated<HomeRemoteDataSource>(), registry.isInstantiated<ReferralDataSource>(),
                      registry.isInstantiated<AppDataSource>(), registry.isInstantiated<ReferralRepository>(),
                      registry.isInstantiated<HomeRepository>()})
        EXPECT_FALSE(lazy);
    // Registered under the interface; the instance is the implementation, created with its data source.
    EXPECT_NE(dynamic_cast<HomeRepositoryImpl*>(&registry.get<HomeRepository>()), nullptr);
    // This was false in the list above; looking up the repository has created its data source.
    EXPECT_TRUE(registry.isInstantiated<HomeRemoteDataSource>());
    EXPECT_NE(dynamic_cast<ReferralRepositoryImpl*>(&registry.get<ReferralRepository>()), nullptr);
    EXPECT_TRUE(registry.isRegistered<WalletController>());
    EXPECT_TRUE(registry.isRegistered<AuthLocalDataSource>());
    // This lookup creates the controller, which must start in the initial state without a request
    // having run.
    EXPECT_EQ(registry.get<WalletController>().state().status, RequestStatus::initial);
    EXPECT_EQ(&registry.get<WalletController>(), &registry.get<WalletController>());
    EXPECT_EQ(registry.get<Network>().baseUrl(), appEnv().baseUrl());
}

} // namespace
} // namespace qn
