#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace qn {

class EmbeddedWebView;
class HomeController;

// The node's one On/Off. Every control (the dashboard's, the narrow home's, the tray's), the
// headless mode and the remembered On at start switch the node through it, and it remembers the
// user's last choice for the next start. Screens reach it through the service registry.
class NodeSwitch final : public QObject {
    Q_OBJECT
public:
    using WebViewSource = std::function<std::shared_ptr<EmbeddedWebView>()>;
    enum class Remember { yes, no };

    explicit NodeSwitch(HomeController& node);

    // Whoever shows the node (the home frame, the headless runner) attaches with where the node's
    // embedded web view comes from; the switch is theirs until `owner` goes. Without anyone
    // attached, nobody is signed in and the switch does nothing.
    void attach(QObject* owner, WebViewSource webView);
    [[nodiscard]] bool available() const;
    // Switches the node; the user's choice is remembered for the next start unless told otherwise.
    // False when there is nothing to switch.
    bool set(bool on, Remember remember = Remember::yes);
    // At start: on again when the user left the node on and asked for that, unless the user has
    // switched it since attaching.
    void restoreRemembered();

signals:
    // Every switch, whoever asked for it.
    void switched(bool on);

private:
    HomeController& m_node;
    QPointer<QObject> m_owner;
    WebViewSource m_webView;
    bool m_switchedSinceAttach = false;
};

} // namespace qn
