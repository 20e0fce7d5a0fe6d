#pragma once

#ifndef Q_MOC_RUN
#include <concepts>
#endif

namespace qn {

// Base of every state record. A record lists the fields that take part in equality by defaulting
// (or writing) its operator==; the controller passes a new state on only when it differs.
struct BaseState {
    bool operator==(const BaseState&) const = default;
};

#ifndef Q_MOC_RUN // moc does not read concepts
template <typename S>
concept StateRecord = std::derived_from<S, BaseState> && std::equality_comparable<S> && std::copyable<S>;
#else
#define StateRecord typename
#endif

} // namespace qn
