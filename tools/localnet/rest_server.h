#pragma once

#include "backend_state.h"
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
    RestServer(BackendState& state, JobChannelServer& channel, OAuthServer& oauth, bool autoRegister);

    bool start(quint16 port);
    // The X stand-in's own port (the same handler; its paths do not meet the API's).
    bool startX(quint16 port);
    [[nodiscard]] quint16 port() const { return m_port; }
    [[nodiscard]] quint16 xPort() const { return m_xPort; }

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    void api(const QHttpServerRequest& request, QTcpSocket* socket, const QString& path);
    void control(const QHttpServerRequest& request, QTcpSocket* socket, const QString& path);
    void refuseFor(int ms);

    BackendState& m_state;
    JobChannelServer& m_channel;
    OAuthServer& m_oauth;
    quint16 m_xPort = 0;
    bool m_autoRegister;
    QTcpServer* m_tcp = nullptr;
    quint16 m_port = 0;
    std::vector<std::unique_ptr<QHttpServerResponder>> m_stalled;
};

} // namespace localnet
