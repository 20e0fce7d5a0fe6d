// localnet: the stand-in for every outside service of the node, on 127.0.0.1 only.
//   localnet [--port N] [--ws-port N] [--download-size BYTES] [--auto-register]
// Port 0 picks a free port. The first line printed tells where it listens.
#include "backend_state.h"
#include "job_channel_server.h"
#include "oauth_server.h"
#include "rest_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

#include <csignal>
#include <sys/prctl.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("localnet"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stand-in backend for the Quenlo Network node"));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("REST port (0: any free)"), QStringLiteral("port"), QStringLiteral("18080"));
    const QCommandLineOption wsPortOption(QStringLiteral("ws-port"), QStringLiteral("Job channel port (0: any free)"), QStringLiteral("port"),
                                          QStringLiteral("18081"));
    const QCommandLineOption downloadOption(QStringLiteral("download-size"), QStringLiteral("Bytes of /speed_check/download"),
                                            QStringLiteral("bytes"), QStringLiteral("1000000"));
    const QCommandLineOption autoRegisterOption(QStringLiteral("auto-register"),
                                                QStringLiteral("Treat an unknown principal as a new user instead of answering 401"));
    const QCommandLineOption jobsOption(QStringLiteral("job-every"), QStringLiteral("Send a profile job to every registered node every N seconds"),
                                        QStringLiteral("seconds"), QStringLiteral("0"));
    const QCommandLineOption xPortOption(QStringLiteral("x-port"), QStringLiteral("X stand-in port (0: any free)"), QStringLiteral("port"),
                                         QStringLiteral("18082"));
    const QCommandLineOption keyOption(QStringLiteral("consumer-key"), QStringLiteral("OAuth consumer key the X stand-in accepts"),
                                       QStringLiteral("key"), QStringLiteral(QUENLO_LOCAL_CONSUMER_KEY));
    const QCommandLineOption secretOption(QStringLiteral("consumer-secret"), QStringLiteral("OAuth consumer secret the X stand-in signs with"),
                                          QStringLiteral("secret"), QStringLiteral(QUENLO_LOCAL_CONSUMER_SECRET));
    parser.addOptions({portOption, wsPortOption, xPortOption, downloadOption, autoRegisterOption, jobsOption, keyOption, secretOption});
    const QCommandLineOption parentOption(QStringLiteral("exit-with-parent"), QStringLiteral("End when the process that started localnet ends"));
    parser.addOption(parentOption);
    parser.process(app);
    if (parser.isSet(parentOption))
        ::prctl(PR_SET_PDEATHSIG, SIGTERM); // a test that is killed takes its localnet with it

    localnet::BackendState state;
    state.downloadSize = parser.value(downloadOption).toLongLong();
    state.referralCodes = {QStringLiteral("QNL-7F3K"), QStringLiteral("WELCOME2025")};
    for (const char* principal : {"em77e-bvlzu-aq", "2chl6-4hpzw-vqaaa-aaaaa-c"})
        state.users.insert(QString::fromLatin1(principal), localnet::BackendState::seededUser(QString::fromLatin1(principal), 95));

    localnet::JobChannelServer channel(state);
    if (!channel.listen(static_cast<quint16>(parser.value(wsPortOption).toUInt()))) {
        std::fprintf(stderr, "localnet: cannot listen on job channel port %s\n", qPrintable(parser.value(wsPortOption)));
        return 1;
    }
    channel.scheduleJobs(parser.value(jobsOption).toInt(), QStringLiteral("http://127.0.0.1:18083/quenlo_demo"));
    localnet::OAuthServer oauth(parser.value(keyOption), parser.value(secretOption));
    localnet::RestServer rest(state, channel, oauth, parser.isSet(autoRegisterOption));
    if (!rest.start(static_cast<quint16>(parser.value(portOption).toUInt()))) {
        std::fprintf(stderr, "localnet: cannot listen on REST port %s\n", qPrintable(parser.value(portOption)));
        return 1;
    }
    if (!rest.startX(static_cast<quint16>(parser.value(xPortOption).toUInt()))) {
        std::fprintf(stderr, "localnet: cannot listen on X port %s\n", qPrintable(parser.value(xPortOption)));
        return 1;
    }
    std::printf("localnet: REST http://127.0.0.1:%u/api  job channel ws://127.0.0.1:%u  X http://127.0.0.1:%u\n", rest.port(),
                channel.port(), rest.xPort());
    std::fflush(stdout);
    return app.exec();
}
