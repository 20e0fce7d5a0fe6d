#pragma once

#include "integration/principal.h"

#include <QByteArray>

#include <stdexcept>

namespace qn {

class CandidError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// The few Candid encodings the backend canister's interface needs.
namespace candid {

// "DIDL" with no types and no arguments: ().
[[nodiscard]] QByteArray emptyArgs();
// One principal value: the reply of a method returning `principal`.
[[nodiscard]] QByteArray encodePrincipal(const Principal& principal);
// A reply holding exactly one principal (a transparent reference); anything else throws CandidError.
[[nodiscard]] Principal decodePrincipalReply(const QByteArray& bytes);

} // namespace candid
} // namespace qn
