#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

#include <nlohmann/json.hpp>

namespace qn::test {

// localnet started for one test on free ports, stopped with it.
class LocalnetProcess {
public:
    // `extraArguments`: further localnet options (for instance "--auto-register").
    explicit LocalnetProcess(const QStringList& extraArguments = {});
    ~LocalnetProcess();

    [[nodiscard]] bool isRunning() const { return m_restPort != 0; }
    [[nodiscard]] QString apiBase() const { return QStringLiteral("http://127.0.0.1:%1/api").arg(m_restPort); }
    [[nodiscard]] QString wsBase() const { return QStringLiteral("ws://127.0.0.1:%1").arg(m_wsPort); }
    [[nodiscard]] QString xOrigin() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_xPort); }
    // The Internet Computer gateway and the identity page.
    [[nodiscard]] QString icOrigin() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_icPort); }
    // X's web pages for the scraper.
    [[nodiscard]] QString xWebOrigin() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_xWebPort); }
    // "127.0.0.1:<port>" of X's web pages: what the local profile lets job pages reach.
    [[nodiscard]] QString xWebHostPort() const { return QStringLiteral("127.0.0.1:%1").arg(m_xWebPort); }

    // A control call (blocking; tests only). Returns the JSON answer.
    nlohmann::ordered_json control(const QByteArray& method, const QString& path, const nlohmann::ordered_json& body = nlohmann::ordered_json::object());
    // The requests localnet has seen on the API (method, path, query, headers).
    nlohmann::ordered_json requests() { return control("GET", QStringLiteral("/_control/requests")); }

private:
    QProcess m_process;
    quint16 m_restPort = 0;
    quint16 m_wsPort = 0;
    quint16 m_xPort = 0;
    quint16 m_icPort = 0;
    quint16 m_xWebPort = 0;
};

} // namespace qn::test
