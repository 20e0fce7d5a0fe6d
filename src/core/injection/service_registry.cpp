#include "core/injection/service_registry.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>

namespace qn {

namespace {

std::string readableName(const std::string& mangled)
{
    int status = 0;
    char* name = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
    std::string result = status == 0 && name ? name : mangled;
    std::free(name);
    return result;
}

} // namespace

ServiceRegistry& ServiceRegistry::instance()
{
    static ServiceRegistry registry;
    return registry;
}

std::shared_ptr<void> ServiceRegistry::resolve(std::type_index type)
{
    const auto it = m_registrations.find(type);
    if (it == m_registrations.end())
        throw ServiceNotRegistered(readableName(type.name()));
    Registration& r = it->second;
    if (r.pending)
        throw ServiceNotRegistered(readableName(r.name) + " (its asynchronous registration has not completed)");
    if (!r.object && r.factory) {
        // The factory may look up other types, which may add to m_registrations' values but never
        // removes entries, so `r` stays valid (unordered_map references survive rehashing).
        auto object = r.factory();
        r.object = std::move(object);
        m_creationOrder.push_back(type);
    }
    return r.object;
}

void ServiceRegistry::reset()
{
    // Lazily created objects go first (newest first): they may hold references to earlier ones.
    for (auto it = m_creationOrder.rbegin(); it != m_creationOrder.rend(); ++it)
        m_registrations[*it].object.reset();
    for (auto it = m_order.rbegin(); it != m_order.rend(); ++it)
        m_registrations[*it].object.reset();
    m_registrations.clear();
    m_order.clear();
    m_creationOrder.clear();
}

} // namespace qn
