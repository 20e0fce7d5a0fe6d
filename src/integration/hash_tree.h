#pragma once

#include <QByteArray>
#include <QCborValue>
#include <QList>

#include <memory>
#include <stdexcept>
#include <variant>

namespace qn {

class HashTreeError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// The hash tree of an Internet Computer certificate.
class HashTree {
public:
    enum class Kind { empty = 0, fork = 1, labeled = 2, leaf = 3, pruned = 4 };

    // From its CBOR form: [0], [1, left, right], [2, label, subtree], [3, value], [4, hash].
    // Throws HashTreeError on anything else.
    [[nodiscard]] static HashTree fromCbor(const QCborValue& value);
    [[nodiscard]] static HashTree empty();
    [[nodiscard]] static HashTree fork(HashTree left, HashTree right);
    [[nodiscard]] static HashTree labeled(QByteArray label, HashTree subtree);
    [[nodiscard]] static HashTree leaf(QByteArray value);
    [[nodiscard]] static HashTree pruned(QByteArray hash);

    [[nodiscard]] QCborValue toCbor() const;
    [[nodiscard]] Kind kind() const { return m_kind; }
    // The root hash: SHA-256 with the "ic-hashtree-*" domain separators.
    [[nodiscard]] QByteArray reconstruct() const;

    enum class LookupStatus { found, absent, unknown, error };
    struct Lookup {
        LookupStatus status;
        QByteArray value; // set when a leaf was found
        bool operator==(const Lookup&) const = default;
    };
    // The value at a path of labels: found (a leaf), provably absent, unknown (pruned away), or an
    // error (the path ends at an inner node).
    [[nodiscard]] Lookup lookupPath(const QList<QByteArray>& path) const;

private:
    HashTree() = default;
    [[nodiscard]] QList<const HashTree*> flatten() const;

    Kind m_kind = Kind::empty;
    QByteArray m_bytes; // label, leaf value or pruned hash
    std::shared_ptr<const HashTree> m_left;  // fork left, or the labeled subtree
    std::shared_ptr<const HashTree> m_right; // fork right
};

} // namespace qn
