#pragma once

#include "integration/hash_tree.h"
#include "integration/principal.h"

#include <QByteArray>
#include <QDateTime>

#include <memory>
#include <optional>
#include <stdexcept>

namespace qn {

// A certificate of the Internet Computer: a hash tree, the BLS signature over its root, and
// possibly a delegation from the root subnet to the subnet that signed it.
//
class CertificateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Certificate {
public:
    struct Delegation {
        QByteArray subnetId;
        std::shared_ptr<Certificate> certificate;
    };

    // From CBOR (with or without the self-describe tag). Throws HashTreeError on a bad shape.
    [[nodiscard]] static Certificate fromCbor(const QByteArray& bytes);

    [[nodiscard]] const HashTree& tree() const { return m_tree; }
    [[nodiscard]] const QByteArray& signature() const { return m_signature; }
    [[nodiscard]] const std::optional<Delegation>& delegation() const { return m_delegation; }

    [[nodiscard]] HashTree::Lookup lookup(const QList<QByteArray>& path) const { return m_tree.lookupPath(path); }
    // The certificate's "time", in UTC; invalid when absent.
    [[nodiscard]] QDateTime time() const;
    // What the BLS signature signs: the "ic-state-root" separator and the tree's root hash.
    [[nodiscard]] QByteArray signedMessage() const { return stateRootMessage(m_tree); }
    [[nodiscard]] static QByteArray stateRootMessage(const HashTree& tree);

    // With a delegation: whether `canister` lies in one of the delegated subnet's canister ranges.
    [[nodiscard]] bool delegationCovers(const Principal& canister) const;
    // With a delegation: the delegated subnet's public key (DER), empty when the delegation has none.
    [[nodiscard]] QByteArray delegatedSubnetKey() const;

    // Proves the certificate authentic, or throws CertificateError saying why: the delegation (if
    // any) is signed by the root key and covers `canister`, the certificate is signed by the
    // delegated subnet's key (or the root key), and — when `now` is given — its time lies within
    // five minutes of `now`.
    void verify(const QByteArray& rootKeyDer, const std::optional<Principal>& canister, const std::optional<QDateTime>& now) const;

private:
    HashTree m_tree = HashTree::empty();
    QByteArray m_signature;
    std::optional<Delegation> m_delegation;
};

} // namespace qn
