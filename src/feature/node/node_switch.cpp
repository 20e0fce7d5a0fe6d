#include "feature/node/node_switch.h"

#include "core/async/spawn.h"
#include "core/platform/platform.h"
#include "core/storage/app_settings.h"
#include "feature/node/home_controller.h"

namespace qn {

NodeSwitch::NodeSwitch(HomeController& node)
    : m_node(node)
{
}

void NodeSwitch::attach(QObject* owner, WebViewSource webView)
{
    m_owner = owner;
    m_webView = std::move(webView);
    m_switchedSinceAttach = false;
}

bool NodeSwitch::available() const { return m_owner && m_webView; }

bool NodeSwitch::set(bool on, Remember remember)
{
    if (!available())
        return false;
    if (remember == Remember::yes) {
        m_switchedSinceAttach = true;
        Platform::settings().setLastOn(on);
    }
    // The web view is asked for only when the node goes on: the frame makes it at the first On.
    std::shared_ptr<EmbeddedWebView> webView = on ? m_webView() : nullptr;
    emit switched(on);
    spawn(m_node.setActive(on, std::move(webView)));
    return true;
}

void NodeSwitch::restoreRemembered()
{
    if (m_switchedSinceAttach || !Platform::settings().rememberOn() || !Platform::settings().lastOn())
        return;
    set(true, Remember::no);
}

} // namespace qn
