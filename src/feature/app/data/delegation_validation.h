#pragma once

#include "feature/app/data/ic_settings.h"
#include "feature/app/data/internet_identity_entity.h"

#include <QCoroTask>
#include <QString>

#include <optional>
#include <stdexcept>

namespace qn {

class DelegationChain;
class Ed25519KeyIdentity;

// Strict URI-component decoding: throws std::invalid_argument on a malformed escape or bytes that
// are not UTF-8 (where a lenient decoder would pass them on).
[[nodiscard]] QString decodeUriComponent(const QString& text);

// Logs a failed delegation sign-in: "Fetch Agent Error: " and the error, with its stack trace.
void logFetchAgentError(const QString& error, const QString& trace);

// Proves a delegation chain by calling the backend canister under it.
class DelegationValidation {
public:
    explicit DelegationValidation(IcSettings settings = IcSettings::fromEnv());

    // The record of the delegated principal, or none (the reason logged as "Fetch Agent Error: ").
    [[nodiscard]] QCoro::Task<std::optional<InternetIdentityEntity>> validateDelegation(QString publicKeyHex, QString secretKeyHex,
                                                                                       QString delegation);

    // The delegation chain of a sign-in link's "del" value: URI-decoded JSON (possibly a JSON text
    // holding the JSON). Throws a std::exception saying what is wrong.
    [[nodiscard]] static DelegationChain chainFromLink(const QString& delegation);
    // An agent and a backend actor for `signer`, with the settings of this build.
    [[nodiscard]] static InternetIdentityEntity entityFor(const IcSettings& settings, const Ed25519KeyIdentity& key,
                                                          std::shared_ptr<DelegationIdentity> delegation = nullptr);

    [[nodiscard]] const IcSettings& settings() const { return m_settings; }

private:
    IcSettings m_settings;
};

} // namespace qn
