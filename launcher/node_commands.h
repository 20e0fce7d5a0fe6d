#pragma once

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace qn {

// The commands an operator runs beside a headless node of the same data folder (the same user and
// XDG folders), over the node's status socket:
//   quenlonetwork status [--json]        the node's status; exit code 1 when no node runs
//   quenlonetwork health --live|--ready  for probes: 0 when the node's event loop answers (--live)
//                                        or it is registered and takes jobs (--ready), else 1
//   quenlonetwork drain [--timeout S]    the node stops taking jobs, finishes the running ones and
//                                        ends; returns once it has (1 when it is still there after S)
// None when `arguments` (without the program) name no such command; else its exit code
// (2 for a usage error).
[[nodiscard]] std::optional<int> runNodeCommand(const QStringList& arguments);
// Whether `first` (the first argument) names one of these commands.
[[nodiscard]] bool isNodeCommand(const char* first);

// What `status` prints of a node's status ("none" for what it does not say), and whether it says
// the node is ready; whatever the status holds.
[[nodiscard]] std::string describeStatus(const nlohmann::ordered_json& status);
[[nodiscard]] bool statusIsReady(const nlohmann::ordered_json& status);

} // namespace qn
