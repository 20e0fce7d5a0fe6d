#pragma once

// Memory of a process and of the processes under it, read from /proc (Linux).

#include <QByteArray>
#include <QByteArrayView>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

#include <initializer_list>
#include <map>
#include <vector>

namespace qn::bench {

// Parent of each process.
inline std::map<qint64, qint64> parents()
{
    std::map<qint64, qint64> out;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            out[pid] = fields[1].toLongLong();
    }
    return out;
}

// The sum of the named lines ("Pss", "Private_Dirty", …) of one process's memory summary, in KiB
// (0 when it is gone).
inline qint64 rollupKiB(qint64 pid, std::initializer_list<QByteArrayView> fields)
{
    QFile file(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    qint64 total = 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const qsizetype colon = line.indexOf(':');
        for (const QByteArrayView field : fields)
            if (colon > 0 && QByteArrayView(line).first(colon) == field)
                total += line.mid(colon + 1).trimmed().split(' ').first().toLongLong();
    }
    return total;
}

// Proportional set size of one process: its own pages, and its share of those it shares with other
// processes (so it falls when other processes map the same libraries).
inline qint64 pssKiB(qint64 pid) { return rollupKiB(pid, {"Pss"}); }

// Anonymous memory of one process (its heaps and stacks, no file's pages): what its own growth shows
// in whatever else runs. (The unique set size is no better: a library's clean pages count as this
// process's own until another process maps the same library.)
inline qint64 anonymousKiB(qint64 pid) { return rollupKiB(pid, {"Anonymous"}); }

// One process's anonymous memory by kind of mapping, in KiB: the main heap ("[heap]"), mappings of
// no file (other heaps of the allocator, thread stacks, the engine's own allocators), copies of
// files' pages (relocated data of libraries) and the named rest.
struct AnonymousByKind {
    qint64 heap = 0;
    qint64 unnamed = 0;
    qint64 files = 0;
    qint64 other = 0;
};

inline AnonymousByKind anonymousByKind(qint64 pid)
{
    AnonymousByKind out;
    QFile file(QStringLiteral("/proc/%1/smaps").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return out;
    qint64* kind = nullptr;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        // A mapping's first line begins with its range ("start-end perms offset dev inode name"),
        // the lines about it with a field's name ("Anonymous:").
        const QByteArray first = line.left(line.indexOf(' '));
        if (first.contains('-') && !first.endsWith(':')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            const QByteArray name = fields.size() > 5 ? fields[5] : QByteArray();
            kind = name.isEmpty() ? &out.unnamed : name == "[heap]" ? &out.heap : name.startsWith('/') ? &out.files : &out.other;
            continue;
        }
        if (kind && line.startsWith("Anonymous:"))
            *kind += line.mid(10).trimmed().split(' ').first().toLongLong();
    }
    return out;
}

// `root` and its descendants, without `excluded` and its descendants.
inline std::vector<qint64> processTree(qint64 root, qint64 excluded)
{
    const std::map<qint64, qint64> parent = parents();
    std::vector<qint64> tree;
    for (const auto& [pid, ppid] : parent) {
        qint64 p = pid;
        while (p > 1 && p != excluded) {
            if (p == root) {
                tree.push_back(pid);
                break;
            }
            const auto it = parent.find(p);
            p = it == parent.end() ? 0 : it->second;
        }
    }
    return tree;
}

inline qint64 treePssKiB(qint64 root, qint64 excluded)
{
    qint64 total = 0;
    for (const qint64 pid : processTree(root, excluded))
        total += pssKiB(pid);
    return total;
}

} // namespace qn::bench
