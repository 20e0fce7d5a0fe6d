#pragma once

#include <QDir>
#include <QObject>
#include <QTcpServer>
#include <QUrl>

namespace qn::tools {

// Serves the saved pages of one folder on 127.0.0.1, each at /page/<file name>,
// and nothing else. A page is sent as it was saved, with the page's own scripts
// forbidden (inline ones included; the host's evaluations stay allowed); a page
// saved as a JSON string (the markup quoted and escaped) is sent as the markup
// it holds.
class SavedPageServer final : public QObject {
public:
    explicit SavedPageServer(QDir folder);

    bool listen();
    [[nodiscard]] quint16 port() const { return m_server.serverPort(); }
    [[nodiscard]] QUrl urlOf(const QString& file) const;

    // The markup of a saved file: its text, or the text of the JSON string it
    // holds.
    [[nodiscard]] static QByteArray markupOf(const QByteArray& saved);

private:
    void answer(QTcpSocket* socket);

    QDir m_folder;
    QTcpServer m_server;
};

} // namespace qn::tools
