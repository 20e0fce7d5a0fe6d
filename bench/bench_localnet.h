#pragma once

// localnet for the benches that run jobs: every server on a free port, ended with the bench.

#include <QProcess>
#include <QRegularExpression>
#include <QString>

#include <cstdio>

namespace qn::bench {

// Starts localnet in `localnet` and answers the origin of its X pages, or nothing (said on stderr).
inline QString startLocalnet(QProcess& localnet)
{
    localnet.start(QStringLiteral(QUENLO_LOCALNET), {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--ws-port"), QStringLiteral("0"),
                                                    QStringLiteral("--x-port"), QStringLiteral("0"), QStringLiteral("--ic-port"), QStringLiteral("0"),
                                                    QStringLiteral("--x-web-port"), QStringLiteral("0"), QStringLiteral("--exit-with-parent")});
    if (!localnet.waitForReadyRead(15000)) {
        std::fputs("localnet did not start\n", stderr);
        return {};
    }
    const auto match = QRegularExpression(QStringLiteral("X web http://127\\.0\\.0\\.1:(\\d+)")).match(QString::fromUtf8(localnet.readLine()));
    if (!match.hasMatch()) {
        std::fputs("localnet did not say where its X pages are\n", stderr);
        return {};
    }
    return QStringLiteral("http://127.0.0.1:") + match.captured(1);
}

} // namespace qn::bench
