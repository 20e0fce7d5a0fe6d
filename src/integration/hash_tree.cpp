/*
 * Holds a hash tree as nodes with shared constant subtrees, converts it from and to CBOR, computes
 * its root hash and looks up values by path. The factory functions build the nodes and fromCbor
 * goes through them, so parsed and hand-built trees obey the same rules. Which of m_bytes, m_left
 * and m_right are set depends on m_kind, so the kind has to be known before they are used. A
 * lookup checks no hash: a caller who needs proof must compare reconstruct() with a known root
 * hash.
 */
#include "integration/hash_tree.h"

#include "integration/request_id.h"

#include <QCborArray>

namespace qn {

namespace {

QByteArray bytesAt(const QCborArray& a, qsizetype i)
{
    // The callers have already checked the array size, so for them the type test is what can fail,
    // for example when a label is text instead of bytes.
    if (a.size() <= i || !a.at(i).isByteArray())
        throw HashTreeError("hash tree: expected a byte string");
    return a.at(i).toByteArray();
}

} // namespace

HashTree HashTree::empty() { return HashTree(); }

HashTree HashTree::fork(HashTree left, HashTree right)
{
    HashTree t;
    t.m_kind = Kind::fork;
    // Copying a tree copies these pointers, not the subtrees, which is why the children are const.
    t.m_left = std::make_shared<const HashTree>(std::move(left));
    t.m_right = std::make_shared<const HashTree>(std::move(right));
    return t;
}

HashTree HashTree::labeled(QByteArray label, HashTree subtree)
{
    HashTree t;
    t.m_kind = Kind::labeled;
    t.m_bytes = std::move(label);
    t.m_left = std::make_shared<const HashTree>(std::move(subtree));
    return t;
}

HashTree HashTree::leaf(QByteArray value)
{
    HashTree t;
    t.m_kind = Kind::leaf;
    t.m_bytes = std::move(value);
    return t;
}

HashTree HashTree::pruned(QByteArray hash)
{
    // reconstruct() passes this hash on as it is in place of a subtree's, so it must have the
    // length of a SHA-256 digest.
    if (hash.size() != 32)
        throw HashTreeError("hash tree: a pruned hash has 32 bytes");
    HashTree t;
    t.m_kind = Kind::pruned;
    t.m_bytes = std::move(hash);
    return t;
}

QCborValue HashTree::toCbor() const
{
    // The leading number of each array is the value of its Kind, and fromCbor reads the same
    // numbers back.
    switch (m_kind) {
    case Kind::empty:
        return QCborArray{0};
    case Kind::fork:
        return QCborArray{1, m_left->toCbor(), m_right->toCbor()};
    case Kind::labeled:
        return QCborArray{2, m_bytes, m_left->toCbor()};
    case Kind::leaf:
        return QCborArray{3, m_bytes};
    case Kind::pruned:
        return QCborArray{4, m_bytes};
    }
    return {};
}

HashTree HashTree::fromCbor(const QCborValue& value)
{
    // The tests run left to right, so at(0) is read only from a non-empty array. A node wrapped in
    // a CBOR tag is not an array and is refused.
    if (!value.isArray() || value.toArray().isEmpty() || !value.toArray().at(0).isInteger())
        throw HashTreeError("hash tree: a node is an array starting with its kind");
    const QCborArray a = value.toArray();
    switch (a.at(0).toInteger()) {
    case 0:
        // The size must match exactly: a node with too few or too many elements breaks out to the
        // throw at the end.
        if (a.size() == 1)
            return empty();
        break;
    case 1:
        if (a.size() == 3)
            return fork(fromCbor(a.at(1)), fromCbor(a.at(2)));
        break;
    case 2:
        if (a.size() == 3)
            return labeled(bytesAt(a, 1), fromCbor(a.at(2)));
        break;
    case 3:
        if (a.size() == 2)
            return leaf(bytesAt(a, 1));
        break;
    case 4:
        if (a.size() == 2)
            return pruned(bytesAt(a, 1));
        break;
    default:
        break;
    }
    throw HashTreeError("hash tree: malformed node");
}

QByteArray HashTree::reconstruct() const
{
    // Works from the bottom up and caches nothing. Putting pruned(t.reconstruct()) in place of a
    // subtree t leaves the root hash as it was, because a pruned node returns its stored hash.
    switch (m_kind) {
    case Kind::empty:
        return sha256(domainSeparator("ic-hashtree-empty"));
    case Kind::fork:
        return sha256(domainSeparator("ic-hashtree-fork") + m_left->reconstruct() + m_right->reconstruct());
    case Kind::labeled:
        return sha256(domainSeparator("ic-hashtree-labeled") + m_bytes + m_left->reconstruct());
    case Kind::leaf:
        return sha256(domainSeparator("ic-hashtree-leaf") + m_bytes);
    case Kind::pruned:
        return m_bytes;
    }
    return {};
}

// Lists the nodes below the forks from left to right and drops empty ones: with labeled nodes A
// and B, fork(fork(A, empty), B) gives [A, B]. Labeled nodes are not entered. The pointers refer
// into this tree and last only as long as it does.
QList<const HashTree*> HashTree::flatten() const
{
    switch (m_kind) {
    case Kind::empty:
        return {};
    case Kind::fork:
        return m_left->flatten() + m_right->flatten();
    default:
        return {this};
    }
}

HashTree::Lookup HashTree::lookupPath(const QList<QByteArray>& path) const
{
    // The path is used up, so this node itself must be the value. A fork is an error here even if
    // one of its sides is a leaf.
    if (path.isEmpty()) {
        switch (m_kind) {
        case Kind::empty:
            return {LookupStatus::absent, {}};
        case Kind::leaf:
            return {LookupStatus::found, m_bytes};
        case Kind::pruned:
            return {LookupStatus::unknown, {}};
        default:
            return {LookupStatus::error, {}};
        }
    }
    const QByteArray& label = path.first();
    const QList<const HashTree*> nodes = flatten();
    // Labels are compared at this level only, and the rest of the path continues in the subtree.
    // If a label occurs twice, the leftmost wins.
    for (const HashTree* node : nodes)
        if (node->m_kind == Kind::labeled && node->m_bytes == label)
            return node->m_left->lookupPath(path.mid(1));
    // Absent only where the sorted labels prove it: before the first, after the last, or between
    // two neighbours with nothing pruned in between.
    const auto isLabeled = [](const HashTree* n) { return n->m_kind == Kind::labeled; };
    // There were only empty nodes here, so nothing can be hidden.
    if (nodes.isEmpty())
        return {LookupStatus::absent, {}};
    if (isLabeled(nodes.first()) && label < nodes.first()->m_bytes)
        return {LookupStatus::absent, {}};
    if (isLabeled(nodes.last()) && nodes.last()->m_bytes < label)
        return {LookupStatus::absent, {}};
    // With labels a and c side by side, b is absent. With [a, pruned, c] it is unknown, since the
    // pruned part may hold it.
    for (qsizetype i = 0; i + 1 < nodes.size(); ++i)
        if (isLabeled(nodes[i]) && isLabeled(nodes[i + 1]) && nodes[i]->m_bytes < label && label < nodes[i + 1]->m_bytes)
            return {LookupStatus::absent, {}};
    return {LookupStatus::unknown, {}};
}

} // namespace qn
