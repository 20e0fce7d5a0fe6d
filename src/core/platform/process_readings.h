#pragma once

// What /proc tells of a process (Linux): its CPU time and its memory, and the processes under it.
// Every reading is none (or 0) where it cannot be made: the process is gone, or the system has no /proc.

#include <QByteArray>
#include <QByteArrayView>

#include <initializer_list>
#include <map>
#include <optional>
#include <vector>

namespace qn::process {

// What /proc says of the process `pid` in its file `name`.
[[nodiscard]] std::optional<QByteArray> procFile(qint64 pid, const char* name);

// The CPU time the process `pid` has used, in clock ticks.
[[nodiscard]] std::optional<qint64> cpuTicks(qint64 pid);

// The resident anonymous memory of the process `pid` in KiB ("RssAnon": its heaps; for a renderer,
// what the pages it showed left it holding). Cheap enough to read at every closed window.
[[nodiscard]] std::optional<qint64> residentAnonymousKiB(qint64 pid);

// Parent of each process.
[[nodiscard]] std::map<qint64, qint64> parents();

// The sum of the named lines ("Pss", "Private_Dirty", …) of one process's memory summary, in KiB
// (0 when it is gone).
[[nodiscard]] qint64 rollupKiB(qint64 pid, std::initializer_list<QByteArrayView> fields);

// Proportional set size of one process: its own pages, and its share of those it shares with other
// processes (so it falls when other processes map the same libraries).
[[nodiscard]] inline qint64 pssKiB(qint64 pid) { return rollupKiB(pid, {"Pss"}); }

// Anonymous memory of one process (its heaps and stacks, no file's pages): what its own growth shows
// in whatever else runs. (The unique set size is no better: a library's clean pages count as this
// process's own until another process maps the same library.)
[[nodiscard]] inline qint64 anonymousKiB(qint64 pid) { return rollupKiB(pid, {"Anonymous"}); }

// One process's anonymous memory by kind of mapping, in KiB: the main heap ("[heap]"), mappings of
// no file (other heaps of the allocator, thread stacks, the engine's own allocators), copies of
// files' pages (relocated data of libraries) and the named rest.
struct AnonymousByKind {
    qint64 heap = 0;
    qint64 unnamed = 0;
    qint64 files = 0;
    qint64 other = 0;
};
[[nodiscard]] AnonymousByKind anonymousByKind(qint64 pid);

// `root` and its descendants, without `excluded` and its descendants.
[[nodiscard]] std::vector<qint64> processTree(qint64 root, qint64 excluded);

// The proportional set size of `root` and its descendants (without `excluded` and its own).
[[nodiscard]] qint64 treePssKiB(qint64 root, qint64 excluded);

} // namespace qn::process
