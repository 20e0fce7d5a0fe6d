#pragma once

#include "feature/app/data/twitter_entity.h"
#include "feature/home/home_state.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace qn {

class EmbeddedWebView;
class HomeView;

// The home frame of a signed-in user. Creates the node's embedded web view when the node is first
// switched on (kept running from then on, never visible), starts the node worker's data loading,
// shows the node's notices, and switches the node off when it goes away.
class HomePage final : public QWidget {
    Q_OBJECT
public:
    HomePage(TwitterEntity twitter, std::function<void()> onLogout, QWidget* parent = nullptr);
    ~HomePage() override;

    void setTwitter(const TwitterEntity& twitter);
    [[nodiscard]] const TwitterEntity& twitter() const { return m_twitter; }
    // The toggle action given to everything below: switches the node on or off (and remembers the
    // choice for the next start).
    void toggle(bool active);

    [[nodiscard]] HomeView* view() const { return m_view; }
    // None until the node is first switched on.
    [[nodiscard]] QWidget* webView() const { return m_webView; }
    [[nodiscard]] std::shared_ptr<EmbeddedWebView> webViewController() const { return m_webViewController; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void onState(const HomeState& state);
    void switchNode(bool active);
    void makeWebView();

    TwitterEntity m_twitter;
    std::function<void()> m_onLogout;
    QWidget* m_webView = nullptr;
    QWidget* m_cover = nullptr;
    HomeView* m_view = nullptr;
    std::shared_ptr<EmbeddedWebView> m_webViewController;
    // Whether the user has switched the node on or off since the page was made.
    bool m_switchedByUser = false;
};

} // namespace qn
