#pragma once

#include "integration/delegation_chain.h"
#include "integration/ed25519_key_identity.h"
#include "integration/envelope.h"
#include "integration/principal.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <stdexcept>

namespace qn {

class HttpAgent;

// One method of a canister's Candid service description.
struct CanisterMethod {
    enum class Mode { update, query, compositeQuery };
    QString name;
    QString arguments; // the Candid argument tuple, as written: "(vec nat8)"
    QString results;   // the result tuple: "(nat64)"
    Mode mode = Mode::update;
    bool operator==(const CanisterMethod&) const = default;
};

class InterfaceError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// The methods of a Candid service description ("service : { name : (args) -> (results) mode; … }").
// Only the method list is read; argument and result types are kept as text.
class CanisterInterface {
public:
    // Throws InterfaceError when the text is not a service description.
    [[nodiscard]] static CanisterInterface parse(const QString& idl);
    // The backend canister's interface (FieldsMethod.idl), read once on first use.
    [[nodiscard]] static const CanisterInterface& fieldsMethod();

    [[nodiscard]] const CanisterMethod* method(const QString& name) const;
    QList<CanisterMethod> methods;
};

// A session key with the delegation chain that hands a principal to it.
class DelegationIdentity {
public:
    DelegationIdentity(Ed25519KeyIdentity key, DelegationChain chain);
    [[nodiscard]] Signer signer() const { return {m_key, m_chain}; }
    [[nodiscard]] Principal principal() const { return signer().sender(); }
    [[nodiscard]] const DelegationChain& chain() const { return m_chain; }

private:
    Ed25519KeyIdentity m_key;
    DelegationChain m_chain;
};

// A canister bound to an interface through an agent.
class CanisterActor {
public:
    CanisterActor(std::shared_ptr<HttpAgent> agent, Principal canister, const CanisterInterface& described);

    // Calls `method` with Candid-encoded arguments and returns the Candid reply. Throws
    // InterfaceError for a method the interface does not declare, AgentError when the call fails.
    [[nodiscard]] QCoro::Task<QByteArray> call(QString method, QByteArray arg);
    // whoami : () -> (principal)
    [[nodiscard]] QCoro::Task<Principal> whoami();

    [[nodiscard]] const Principal& canister() const { return m_canister; }
    [[nodiscard]] const std::shared_ptr<HttpAgent>& agent() const { return m_agent; }

private:
    std::shared_ptr<HttpAgent> m_agent;
    Principal m_canister;
    const CanisterInterface& m_interface;
};

} // namespace qn
