// localnet: the stand-in for every outside service of the node, on 127.0.0.1 only.
//   localnet [--port N] [--ws-port N] [--download-size BYTES] [--auto-register]
// Port 0 picks a free port. The first line printed tells where it listens.
#include "backend_state.h"
#include "ic_server.h"
#include "job_channel_server.h"
#include "oauth_server.h"
#include "rest_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <functional>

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
                                                QStringLiteral("Treat an unknown principal as a new user (REST and job channel) instead of refusing it"));
    const QCommandLineOption jobsOption(QStringLiteral("job-every"), QStringLiteral("Send a profile job to every registered node every N seconds"),
                                        QStringLiteral("seconds"), QStringLiteral("0"));
    const QCommandLineOption xPortOption(QStringLiteral("x-port"), QStringLiteral("X stand-in port (0: any free)"), QStringLiteral("port"),
                                         QStringLiteral("18082"));
    const QCommandLineOption keyOption(QStringLiteral("consumer-key"), QStringLiteral("OAuth consumer key the X stand-in accepts"),
                                       QStringLiteral("key"), QStringLiteral(QUENLO_LOCAL_CONSUMER_KEY));
    const QCommandLineOption secretOption(QStringLiteral("consumer-secret"), QStringLiteral("OAuth consumer secret the X stand-in signs with"),
                                          QStringLiteral("secret"), QStringLiteral(QUENLO_LOCAL_CONSUMER_SECRET));
    const QCommandLineOption icPortOption(QStringLiteral("ic-port"), QStringLiteral("Internet Computer gateway and identity page port (0: any free)"),
                                          QStringLiteral("port"), QStringLiteral("18084"));
    const QCommandLineOption canisterOption(QStringLiteral("canister"), QStringLiteral("The backend canister's id"), QStringLiteral("id"),
                                            QStringLiteral(QUENLO_LOCAL_CANISTER_ID));
    const QCommandLineOption appLinkOption(QStringLiteral("app-link"), QStringLiteral("Where the identity page sends delegations"),
                                           QStringLiteral("url"), QStringLiteral(QUENLO_LOCAL_APP_LINK));
    const QCommandLineOption rootKeyOption(QStringLiteral("print-root-key"), QStringLiteral("Print the gateway's root key (hex DER) and exit"));
    const QCommandLineOption xWebPortOption(QStringLiteral("x-web-port"), QStringLiteral("X web pages port (0: any free)"), QStringLiteral("port"),
                                            QStringLiteral("18083"));
    parser.addOptions({icPortOption, canisterOption, appLinkOption, rootKeyOption, xWebPortOption});
    parser.addOptions({portOption, wsPortOption, xPortOption, downloadOption, autoRegisterOption, jobsOption, keyOption, secretOption});
    const QCommandLineOption parentOption(QStringLiteral("exit-with-parent"), QStringLiteral("End when the process that started localnet ends"));
    parser.addOption(parentOption);
    parser.process(app);
    if (parser.isSet(parentOption))
        ::prctl(PR_SET_PDEATHSIG, SIGTERM); // a test that is killed takes its localnet with it

    localnet::IcServer ic(localnet::IcServer::defaultRootKeyMaterial(), qn::Principal::fromText(parser.value(canisterOption)),
                          parser.value(appLinkOption));
    if (parser.isSet(rootKeyOption)) {
        std::printf("%s\n", ic.rootKeyDer().toHex().constData());
        return 0;
    }

    localnet::BackendState state;
    state.downloadSize = parser.value(downloadOption).toLongLong();
    state.referralCodes = {QStringLiteral("QNL-7F3K"), QStringLiteral("WELCOME2025")};
    for (const char* principal : {"em77e-bvlzu-aq", "2chl6-4hpzw-vqaaa-aaaaa-c"})
        state.users.insert(QString::fromLatin1(principal), localnet::BackendState::seededUser(QString::fromLatin1(principal), 95));

    // Listens on the port an option names; false (and a line on stderr) when it cannot.
    const auto listen = [&parser](const QCommandLineOption& option, const char* what, const std::function<bool(quint16)>& start) {
        if (start(static_cast<quint16>(parser.value(option).toUInt())))
            return true;
        std::fprintf(stderr, "localnet: cannot listen on %s port %s\n", what, qPrintable(parser.value(option)));
        return false;
    };
    localnet::JobChannelServer channel(state);
    channel.setAutoRegister(parser.isSet(autoRegisterOption));
    if (!listen(wsPortOption, "job channel", [&](quint16 p) { return channel.listen(p); }))
        return 1;
    localnet::OAuthServer oauth(parser.value(keyOption), parser.value(secretOption));
    localnet::RestServer rest(state, channel, oauth, ic, parser.isSet(autoRegisterOption));
    if (!listen(portOption, "REST", [&](quint16 p) { return rest.start(p); }) || !listen(xPortOption, "X", [&](quint16 p) { return rest.startX(p); })
        || !listen(icPortOption, "Internet Computer", [&](quint16 p) { return rest.startIc(p); })
        || !listen(xWebPortOption, "X web", [&](quint16 p) { return rest.startXWeb(p); }))
        return 1;
    const QString xWebOrigin = QStringLiteral("http://127.0.0.1:%1").arg(rest.xWebPort());
    oauth.setPictureOrigin(xWebOrigin);
    oauth.setSessions(&state.xSessions, xWebOrigin);
    channel.scheduleJobs(parser.value(jobsOption).toInt(), xWebOrigin);
    std::printf("localnet: REST http://127.0.0.1:%u/api  job channel ws://127.0.0.1:%u  X http://127.0.0.1:%u  IC http://127.0.0.1:%u  "
                "X web http://127.0.0.1:%u\n",
                rest.port(), channel.port(), rest.xPort(), rest.icPort(), rest.xWebPort());
    std::fflush(stdout);
    return app.exec();
}
