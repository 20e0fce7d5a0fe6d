#pragma once

#include <QString>

#include <memory>

namespace qn {

class CanisterActor;
class HttpAgent;
class DelegationIdentity;

// The signed-in Internet Computer identity; in memory only, never stored.
struct InternetIdentityEntity {
    QString principal;
    std::shared_ptr<CanisterActor> actor;
    std::shared_ptr<HttpAgent> agent;
    // Set only after a delegation sign-in.
    std::shared_ptr<DelegationIdentity> delegationIdentity;

    bool operator==(const InternetIdentityEntity&) const = default;
};

} // namespace qn
