#pragma once

#include "backend_state.h"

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
    RestServer(BackendState& state, JobChannelServer& channel, bool autoRegister);

    bool start(quint16 port);
    [[nodiscard]] quint16 port() const { return m_port; }

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    void api(const QHttpServerRequest& request, QTcpSocket* socket, const QString& path);
    void control(const QHttpServerRequest& request, QTcpSocket* socket, const QString& path);
    void refuseFor(int ms);

    BackendState& m_state;
    JobChannelServer& m_channel;
    bool m_autoRegister;
    QTcpServer* m_tcp = nullptr;
    quint16 m_port = 0;
    std::vector<std::unique_ptr<QHttpServerResponder>> m_stalled;
};

} // namespace localnet
