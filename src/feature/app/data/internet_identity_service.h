#pragma once

#include "feature/app/data/delegation_validation.h"
#include "feature/app/data/internet_identity_entity.h"

#include <QCoroTask>
#include <QUrlQuery>

#include <optional>

namespace qn {

class AuthLocalDataSource;
class Ed25519KeyIdentity;

// The Internet Computer identity of the session: restored from the store at start, or accepted
// from a delegation link.
class InternetIdentityService {
public:
    explicit InternetIdentityService(AuthLocalDataSource& local, DelegationValidation validation = DelegationValidation());

    // The identity of the stored key pair ("pubKey"/"privKey"), or none when either is absent.
    // Throws when the store cannot be read or a stored key is malformed.
    [[nodiscard]] QCoro::Task<std::optional<InternetIdentityEntity>> loginDummyUser();

    // Stores the key pair and the link's "del" and proves the delegation; none on any failure
    // (logged as "Fetch Agent Error: ").
    [[nodiscard]] QCoro::Task<std::optional<InternetIdentityEntity>> fetchAgent(Ed25519KeyIdentity identity, QUrlQuery parameters);

    [[nodiscard]] const IcSettings& settings() const { return m_validation.settings(); }

private:
    AuthLocalDataSource& m_local;
    DelegationValidation m_validation;
};

} // namespace qn
