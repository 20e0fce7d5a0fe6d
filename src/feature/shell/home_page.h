#pragma once

#include "feature/app/data/twitter_entity.h"
#include "feature/node/home_state.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace qn {

class EmbeddedWebView;
class HomeView;
class XSessionNotice;

// The home frame of a signed-in user. Attaches to the node's switch (it makes the node's embedded
// web view when the node is first switched on, kept running from then on, never visible), starts
// the node worker's data loading and the remembered On, shows the node's notices, and switches the
// node off when it goes away.
class HomePage final : public QWidget {
    Q_OBJECT
public:
    HomePage(TwitterEntity twitter, std::function<void()> onLogout, QWidget* parent = nullptr);
    ~HomePage() override;

    void setTwitter(const TwitterEntity& twitter);
    [[nodiscard]] const TwitterEntity& twitter() const { return m_twitter; }

    [[nodiscard]] HomeView* view() const { return m_view; }
    // None until the node is first switched on.
    [[nodiscard]] QWidget* webView() const { return m_webView; }
    [[nodiscard]] std::shared_ptr<EmbeddedWebView> webViewController() const { return m_webViewController; }
    // X's login flow in the sheet, to renew the X session of this computer.
    void signInToX();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void onState(const HomeState& state);
    // Shows or dismisses the loading overlay for the node's load.
    void showBusy(bool busy);
    // The node's web view, made at the first On.
    std::shared_ptr<EmbeddedWebView> webViewForTheNode();

    TwitterEntity m_twitter;
    std::function<void()> m_onLogout;
    QWidget* m_webView = nullptr;
    QWidget* m_cover = nullptr;
    HomeView* m_view = nullptr;
    std::shared_ptr<EmbeddedWebView> m_webViewController;
    XSessionNotice* m_xSessionNotice = nullptr;
    bool m_xSessionLapsed = false;
    bool m_busy = false; // the loading overlay shows for the node's load
};

} // namespace qn
