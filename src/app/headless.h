#pragma once

#include "app/supervision.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

namespace qn {

// The node without a window (servers): the session restored from the secure store, the node
// switched on, jobs in engine windows, one line per job on standard output, watched through
// `notifier` and the status socket (see Supervisor). SIGINT and SIGTERM drain the node (no new
// jobs; the running ones finish within `options.drainTimeout`), switch it off, close the channel,
// flush the remote log and end with exit code 0. Exit codes: 1 another node of this data folder
// runs (or the metrics port is taken), 2 no complete session (or a session file that cannot be
// read), 3 the session ended.
void runHeadless(ServiceNotifier notifier, SupervisionOptions options);

// Writes the session kept in the secure store to `path`, encrypted with `passphrase` (mode 0600).
// Returns the process's exit code: 0, 2 without a complete session, 1 when the file cannot be written.
QCoro::Task<int> exportSession(QString path, QString passphrase);

// Takes QUENLO_SESSION_PASSPHRASE out of the environment, and its bytes out of the process's
// memory: every process started later (the web engine's among them) would inherit it. Called once,
// first thing, while the process has no other thread.
[[nodiscard]] std::optional<QString> takeEnvironmentPassphrase();

// The passphrase of a session file: `fromEnvironment` (what takeEnvironmentPassphrase found), the
// first line of `file` when one is given, else asked for on the terminal (twice when `confirm`). None
// when there is no way to get one.
[[nodiscard]] std::optional<QString> sessionPassphrase(const std::optional<QString>& fromEnvironment, const std::optional<QString>& file,
                                                       bool confirm);

} // namespace qn
