/*
 * Runs the operator's commands as a client of a node that is already running: each one checks its
 * options, sends a request over the node's status socket and turns the answer into printed text
 * and an exit code. runNodeCommand picks the command, and a request that gets no answer is read as
 * no node running. The status JSON comes from another process, so text(), describeStatus() and
 * statusIsReady() check that a member is there and has the right type before using it.
 */
#include "node_commands.h"

#include "core/supervision/status_socket.h"

#include <QDeadlineTimer>
#include <QStandardPaths>
#include <QThread>

#include <cstdio>
#include <cstring>

namespace qn {

namespace {

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

constexpr auto kProbeTimeout = 3s;

// AppDataLocation contains the application name, so that name must be set before any command runs,
// or the path points to another folder.
QString socketPath() { return StatusSocket::pathFor(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)); }

// A member as display text: strings without their quotes, other values as compact JSON, "none"
// when absent or null. The replace handler puts a substitute character for invalid UTF-8, where
// the default one would throw.
std::string text(const Json& json, const char* key)
{
    const auto it = json.find(key);
    if (it == json.end() || it->is_null())
        return "none";
    return it->is_string() ? it->get<std::string>() : it->dump(-1, ' ', false, Json::error_handler_t::replace);
}

int usage()
{
    std::fputs("usage: quenlonetwork status [--json] | health --live|--ready | drain [--timeout SECONDS]\n", stderr);
    return 2;
}

int status(const QStringList& options)
{
    const bool json = options == QStringList{QStringLiteral("--json")};
    if (!json && !options.isEmpty())
        return usage();
    const auto answer = StatusSocket::ask(socketPath(), QStringLiteral("status"), kProbeTimeout);
    if (!answer) {
        // With --json a failure is also an object on standard output, so a script can read
        // "running" either way.
        if (json)
            std::printf("%s\n", Json{{"running", false}, {"error", answer.error().toStdString()}}.dump().c_str());
        else
            std::fprintf(stderr, "quenlonetwork: %s: no node of this data folder runs\n", qPrintable(answer.error()));
        return 1;
    }
    if (json) {
        Json out = *answer;
        out["running"] = true;
        std::printf("%s\n", out.dump().c_str());
        return 0;
    }
    std::fputs(describeStatus(*answer).c_str(), stdout);
    return 0;
}

int health(const QStringList& options)
{
    if (options.size() != 1 || (options[0] != QLatin1String("--live") && options[0] != QLatin1String("--ready")))
        return usage();
    const auto answer = StatusSocket::ask(socketPath(), QStringLiteral("status"), kProbeTimeout);
    if (!answer) {
        std::fprintf(stderr, "not live: %s\n", qPrintable(answer.error()));
        return 1;
    }
    // Any answer at all proves the node live; its content matters only for --ready.
    if (options[0] == QLatin1String("--live")) {
        std::puts("live");
        return 0;
    }
    if (statusIsReady(*answer)) {
        std::puts("ready");
        return 0;
    }
    std::printf("not ready: %s\n", text(*answer, "status").c_str());
    return 1;
}

int drain(const QStringList& options)
{
    int seconds = 60;
    if (!options.isEmpty()) {
        bool numeric = false;
        // Every form other than "--timeout N" leaves numeric false and ends in usage, as does
        // "--timeout 0", which is a number but not a positive one.
        seconds = options.size() == 2 && options[0] == QLatin1String("--timeout") ? options[1].toInt(&numeric) : 0;
        if (!numeric || seconds <= 0)
            return usage();
    }
    const QString path = socketPath();
    const auto answer = StatusSocket::ask(path, QStringLiteral("drain"), kProbeTimeout);
    if (!answer) {
        std::fprintf(stderr, "quenlonetwork: %s: no node of this data folder runs\n", qPrintable(answer.error()));
        return 1;
    }
    std::printf("draining: %s\n", text(*answer, "status").c_str());
    // Into a pipe, standard output is buffered, and this line would otherwise appear only after
    // the wait.
    std::fflush(stdout);
    // The node answers until it has ended.
    const QDeadlineTimer deadline{std::chrono::seconds(seconds)};
    // The first status request that fails counts as the node's end. The deadline is checked only
    // between rounds, so the wait can overrun it by one request and one pause.
    while (!deadline.hasExpired()) {
        if (!StatusSocket::ask(path, QStringLiteral("status"), 1s))
            return std::puts("stopped"), 0;
        QThread::msleep(200);
    }
    std::fprintf(stderr, "quenlonetwork: the node still runs after %d s\n", seconds);
    return 1;
}

} // namespace

std::string describeStatus(const nlohmann::ordered_json& s)
{
    // An empty object stands in for a missing or mistyped member, so its values print as "none":
    // without "jobs" the line reads "none running, none results waiting for the channel".
    const auto member = [&s](const char* key) {
        const auto it = s.find(key);
        return it != s.end() && it->is_object() ? *it : Json::object();
    };
    const Json today = member("today");
    const Json jobs = member("jobs");
    std::string out;
    const auto line = [&out](const std::string& text) { out += text + '\n'; };
    line("Quenlo Network node " + text(s, "version") + " (pid " + text(s, "pid") + ")");
    line("  status:     " + text(s, "status"));
    line("  channel:    " + text(s, "channel") + (statusIsReady(s) ? " (ready)" : ""));
    line("  principal:  " + text(s, "principal"));
    line("  jobs:       " + text(jobs, "running") + " running, " + text(jobs, "waitingForChannel") + " results waiting for the channel");
    line("  today:      " + text(today, "sent") + " sent, " + text(today, "failed") + " failed, " + text(today, "declined") + " declined");
    line("  reconnects: " + text(s, "reconnects"));
    line("  last error: " + text(s, "lastError"));
    return out;
}

// Only a JSON true counts: 1 or "true" is not ready. The type is tested before get<bool>(), which
// throws on other types.
bool statusIsReady(const nlohmann::ordered_json& status)
{
    const auto ready = status.find("ready");
    return ready != status.end() && ready->is_boolean() && ready->get<bool>();
}

// Keep these names in step with runNodeCommand: main turns a name accepted here but unknown there
// into exit code 2.
bool isNodeCommand(const char* first)
{
    return first && (std::strcmp(first, "status") == 0 || std::strcmp(first, "health") == 0 || std::strcmp(first, "drain") == 0);
}

std::optional<int> runNodeCommand(const QStringList& arguments)
{
    if (arguments.isEmpty())
        return std::nullopt;
    const QString command = arguments.first();
    const QStringList options = arguments.mid(1);
    if (command == QLatin1String("status"))
        return status(options);
    if (command == QLatin1String("health"))
        return health(options);
    if (command == QLatin1String("drain"))
        return drain(options);
    return std::nullopt;
}

} // namespace qn
