#pragma once

#include <QCoroTask>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace qn {

class ServiceNotRegistered : public std::logic_error {
public:
    explicit ServiceNotRegistered(const std::string& type)
        : std::logic_error("Service not registered: " + type)
    {
    }
};

// The process-wide registry of long-lived objects. Each type has one registration:
//  - singleton: the instance given at registration;
//  - lazy singleton: created by its factory at the first lookup;
//  - asynchronous singleton: its factory is awaited at registration; lookups work once it completed.
// Registrations are made under the type that callers look up (an interface for repositories).
class ServiceRegistry {
public:
    static ServiceRegistry& instance();

    template <typename T>
    void registerSingleton(std::shared_ptr<T> object)
    {
        Registration& r = add<T>();
        r.object = std::move(object);
    }

    template <typename T>
    void registerLazySingleton(std::function<std::shared_ptr<T>()> factory)
    {
        Registration& r = add<T>();
        r.factory = [f = std::move(factory)]() -> std::shared_ptr<void> { return f(); };
    }

    // Completes when the factory completed and the instance is registered. Until then the type is
    // reported as registered but a lookup throws.
    template <typename T>
    QCoro::Task<> registerSingletonAsync(std::function<QCoro::Task<std::shared_ptr<T>>()> factory)
    {
        {
            Registration& r = add<T>();
            r.pending = true;
        }
        std::shared_ptr<T> object = co_await factory();
        Registration& r = m_registrations.at(std::type_index(typeid(T)));
        r.object = std::move(object);
        r.pending = false;
    }

    // The instance registered for T, created first for a lazy singleton. Throws ServiceNotRegistered
    // for a type without a (completed) registration.
    template <typename T>
    [[nodiscard]] T& get()
    {
        return *static_cast<T*>(resolve(std::type_index(typeid(T))).get());
    }

    template <typename T>
    [[nodiscard]] std::shared_ptr<T> getShared()
    {
        return std::static_pointer_cast<T>(resolve(std::type_index(typeid(T))));
    }

    template <typename T>
    [[nodiscard]] bool isRegistered() const
    {
        return m_registrations.contains(std::type_index(typeid(T)));
    }

    // Whether the instance of T exists (registered and, for a lazy singleton, already created).
    template <typename T>
    [[nodiscard]] bool isInstantiated() const
    {
        const auto it = m_registrations.find(std::type_index(typeid(T)));
        return it != m_registrations.end() && it->second.object != nullptr;
    }

    [[nodiscard]] int count() const { return static_cast<int>(m_registrations.size()); }

    // Destroys every instance, newest registration first, and forgets all registrations. The
    // application calls this once at exit, before the application object goes; tests between cases.
    void reset();

private:
    struct Registration {
        std::shared_ptr<void> object;
        std::function<std::shared_ptr<void>()> factory;
        bool pending = false;
        std::string name;
    };

    template <typename T>
    Registration& add()
    {
        const std::type_index key(typeid(T));
        if (m_registrations.contains(key))
            throw std::logic_error(std::string("Service registered twice: ") + typeid(T).name());
        m_order.push_back(key);
        Registration& r = m_registrations[key];
        r.name = typeid(T).name();
        return r;
    }

    std::shared_ptr<void> resolve(std::type_index type);

    std::unordered_map<std::type_index, Registration> m_registrations;
    std::vector<std::type_index> m_order;
    std::vector<std::type_index> m_creationOrder;
};

// Shorthand for ServiceRegistry::instance().get<T>().
template <typename T>
[[nodiscard]] T& locate()
{
    return ServiceRegistry::instance().get<T>();
}

} // namespace qn
