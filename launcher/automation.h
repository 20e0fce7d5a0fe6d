#pragma once

#include <QByteArray>
#include <QLocalServer>
#include <QObject>

#include <nlohmann/json.hpp>

class QLocalSocket;
class QWidget;

namespace qn {

// The end-to-end test's hands and eyes, compiled into test builds only and listening only when
// QUENLO_AUTOMATION_SOCKET names a socket path. One JSON request per line, one JSON answer per line:
//   {"cmd":"find","name":N}            → {"ok":true,"visible":…,"text":…} (text: the accessible name)
//   {"cmd":"click","name":N}           → presses and releases the mouse on the widget's centre
//   {"cmd":"type","name":N,"text":T}   → focuses the widget and types T key by key
//   {"cmd":"key","name":N,"key":"Return"}
//   {"cmd":"js","name":N,"script":S}   → runs S in the named web view; {"ok":true,"value":…}
//   {"cmd":"route"}                    → the navigator's depth, top route, open sheets, loading overlay
//   {"cmd":"resize","w":W,"h":H}       → the main window's size
//   {"cmd":"close"} / {"cmd":"quit"}   → the window's close button / the tray menu's "Quit"
// Widgets are found by object name among the visible widgets of every top-level window.
class Automation final : public QObject {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;

    // Starts listening when the environment asks for it; returns null otherwise.
    static Automation* startIfRequested(QObject* parent);

private:
    explicit Automation(const QString& path, QObject* parent);
    void onConnection();
    void handle(QLocalSocket* socket, const Json& request);
    static void answer(QLocalSocket* socket, const Json& reply);
    [[nodiscard]] static QWidget* find(const QString& name);

    QLocalServer m_server;
    QByteArray m_buffer;
};

} // namespace qn
