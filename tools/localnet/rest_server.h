#pragma once

#include "backend_state.h"
#include "ic_server.h"
#include "hostile_pages.h"
#include "x_pages.h"
#include "oauth_server.h"

#include <QAbstractHttpServer>
#include <QHttpServerResponder>
#include <QTcpServer>

#include <memory>
#include <vector>

namespace localnet {

class JobChannelServer;

// The REST API under /api, the speed-check endpoints, a blank start page, and the control
// endpoints under /_control that tests and people use to shape answers and inject faults.
class RestServer final : public QAbstractHttpServer {
    Q_OBJECT
public:
    RestServer(BackendState& state, JobChannelServer& channel, OAuthServer& oauth, IcServer& ic, bool autoRegister);

    bool start(quint16 port);
    // The X stand-in's own port (the same handler; its paths do not meet the API's).
    bool startX(quint16 port);
    // The Internet Computer gateway and identity page's own port.
    bool startIc(quint16 port);
    // X's web pages for the scraper.
    bool startXWeb(quint16 port);
    [[nodiscard]] quint16 xWebPort() const { return m_xWebPort; }
    [[nodiscard]] quint16 port() const { return m_port; }
    [[nodiscard]] quint16 icPort() const { return m_icPort; }
    [[nodiscard]] quint16 xPort() const { return m_xPort; }

protected:
    // Qt 6.8 hands a request over with its responder; earlier versions with the socket, from
    // which the responder is made. Either way the request goes to `handle`.
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    bool handleRequest(const QHttpServerRequest& request, QHttpServerResponder& responder) override;
    void missingHandler(const QHttpServerRequest& request, QHttpServerResponder& responder) override;
#else
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;
#endif

private:
    // One request, answered through `r` (moved away when the answer comes later), that came to
    // the local port `port`.
    void handle(const QHttpServerRequest& request, QHttpServerResponder& r, quint16 port);
    void api(const QHttpServerRequest& request, QHttpServerResponder& r, const QString& path);
    void control(const QHttpServerRequest& request, QHttpServerResponder& r, const QString& path);
    void refuseFor(int ms);
    // Serves the same handler on one more port; its number, or 0 when it cannot listen.
    quint16 listenMore(quint16 port);
    static void reply(QHttpServerResponder& r, const Reply& answer);
    // /trickle?ms=N on the X pages: half of a page at once, the rest N ms later (a page that is
    // still loading when a scraper looks at it).
    void trickle(const QHttpServerRequest& request, QHttpServerResponder& r);

    BackendState& m_state;
    JobChannelServer& m_channel;
    OAuthServer& m_oauth;
    IcServer& m_ic;
    quint16 m_xPort = 0;
    quint16 m_icPort = 0;
    quint16 m_xWebPort = 0;
    XPages m_xPages;
    HostilePages m_hostilePages;
    bool m_autoRegister;
    QTcpServer* m_tcp = nullptr;
    quint16 m_port = 0;
    std::vector<std::unique_ptr<QHttpServerResponder>> m_stalled;
};

} // namespace localnet
