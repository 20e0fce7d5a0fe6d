// The hash tree of a certificate on its own: HashTree::fromCbor on any CBOR value, the root hash,
// and lookups of paths built from the tree's own labels. Input: CBOR bytes.
#include "fuzz_support.h"

#include "integration/hash_tree.h"

#include <QCborArray>

namespace {

// The labels along the first labeled path from the root (left branches first), at most `depth`.
void firstLabels(const QCborValue& node, QList<QByteArray>& labels, int depth)
{
    if (depth == 0 || !node.isArray())
        return;
    const QCborArray a = node.toArray();
    if (a.size() == 3 && a.at(0).toInteger() == 1) {
        firstLabels(a.at(1), labels, depth);
    } else if (a.size() == 3 && a.at(0).toInteger() == 2 && a.at(1).isByteArray()) {
        labels << a.at(1).toByteArray();
        firstLabels(a.at(2), labels, depth - 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace qn;
    const QCborValue value = QCborValue::fromCbor(fuzz::bytes(data, size));
    std::optional<HashTree> tree;
    try {
        tree = HashTree::fromCbor(value);
    } catch (const HashTreeError&) {
        return 0;
    }
    const QByteArray root = tree->reconstruct();
    FUZZ_CHECK(root.size() == 32);
    // Written back and read again, the tree has the same root hash.
    FUZZ_CHECK(HashTree::fromCbor(tree->toCbor()).reconstruct() == root);

    QList<QByteArray> path;
    firstLabels(value, path, 8);
    for (qsizetype n = 0; n <= path.size(); ++n)
        (void)tree->lookupPath(path.mid(0, n));
    for (const QList<QByteArray>& fixed : {QList<QByteArray>{"time"}, QList<QByteArray>{"request_status", "x", "reply"}, QList<QByteArray>{}}) {
        const HashTree::Lookup found = tree->lookupPath(fixed);
        FUZZ_CHECK(found.status == HashTree::LookupStatus::found || found.value.isEmpty());
    }
    return 0;
}
