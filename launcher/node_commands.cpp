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

QString socketPath() { return StatusSocket::pathFor(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)); }

std::string text(const Json& json, const char* key)
{
    const auto it = json.find(key);
    if (it == json.end() || it->is_null())
        return "none";
    return it->is_string() ? it->get<std::string>() : it->dump();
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
    const Json& s = *answer;
    const Json today = s.value("today", Json::object());
    const Json jobs = s.value("jobs", Json::object());
    std::printf("Quenlo Network node %s (pid %s)\n", text(s, "version").c_str(), text(s, "pid").c_str());
    std::printf("  status:     %s\n", text(s, "status").c_str());
    std::printf("  channel:    %s%s\n", text(s, "channel").c_str(), s.value("ready", false) ? " (ready)" : "");
    std::printf("  principal:  %s\n", text(s, "principal").c_str());
    std::printf("  jobs:       %s running, %s results waiting for the channel\n", text(jobs, "running").c_str(),
                text(jobs, "waitingForChannel").c_str());
    std::printf("  today:      %s sent, %s failed, %s declined\n", text(today, "sent").c_str(), text(today, "failed").c_str(),
                text(today, "declined").c_str());
    std::printf("  reconnects: %s\n", text(s, "reconnects").c_str());
    std::printf("  last error: %s\n", text(s, "lastError").c_str());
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
    if (options[0] == QLatin1String("--live")) {
        std::puts("live");
        return 0;
    }
    if (answer->value("ready", false)) {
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
    std::fflush(stdout);
    // The node answers until it has ended.
    const QDeadlineTimer deadline{std::chrono::seconds(seconds)};
    while (!deadline.hasExpired()) {
        if (!StatusSocket::ask(path, QStringLiteral("status"), 1s))
            return std::puts("stopped"), 0;
        QThread::msleep(200);
    }
    std::fprintf(stderr, "quenlonetwork: the node still runs after %d s\n", seconds);
    return 1;
}

} // namespace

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
