#include "feature/node/node_report.h"

#include "feature/node/home_controller.h"

namespace qn {

const char* channelStateKey(ChannelState state)
{
    switch (state) {
    case ChannelState::off:
        return "off";
    case ChannelState::connecting:
        return "connecting";
    case ChannelState::connected:
        return "connected";
    case ChannelState::registered:
        return "registered";
    }
    return "off";
}

NodeReport NodeReport::of(const HomeController& node)
{
    const NodeStatus& status = node.nodeStatus();
    NodeReport report;
    if (status.isConnected())
        report.channel = node.channel().wsClientId() ? ChannelState::registered : ChannelState::connected;
    else if (status.isConnecting())
        report.channel = ChannelState::connecting;
    if (status.kind == NodeStatus::Kind::retrying || status.kind == NodeStatus::Kind::offline)
        report.waitingFor = status.reason;
    report.switchedOn = status.isSwitchedOn();
    for (const ScrapJob& job : node.jobs())
        report.jobsRunning += job.completed ? 0 : 1;
    report.resultsWaiting = node.resultsWaiting();
    // The limit that holds, whether or not the channel is up (a node that is stopping says so at once).
    report.pausedReason = node.channel().pausedReason();
    report.draining = node.draining();
    report.principal = node.principalId();
    return report;
}

QString statusLine(const NodeReport& report, const NodeDay& today)
{
    QString line;
    if (report.draining)
        line = QStringLiteral("Stopping");
    else if (!report.switchedOn)
        line = QStringLiteral("Off");
    else if (report.pausedReason)
        line = QStringLiteral("Paused (%1)").arg(*report.pausedReason);
    else if (report.channel == ChannelState::registered)
        line = QStringLiteral("On");
    else if (report.waitingFor)
        line = QStringLiteral("Waiting for the job channel (%1)").arg(*report.waitingFor);
    else
        line = QStringLiteral("Connecting");
    line += report.jobsRunning == 1 ? QStringLiteral(", 1 job running") : QStringLiteral(", %1 jobs running").arg(report.jobsRunning);
    if (report.resultsWaiting > 0)
        line += QStringLiteral(", %1 waiting for the channel").arg(report.resultsWaiting);
    line += QStringLiteral(", %1 sent today").arg(today.sent);
    if (today.failed > 0)
        line += QStringLiteral(", %1 failed").arg(today.failed);
    return line;
}

} // namespace qn
