#pragma once

#include "feature/app/data/twitter_entity.h"

#include <QPointer>
#include <QWidget>

#include "feature/shell/home_desktop_view.h"
#include "feature/shell/home_mobile_view.h"

#include <functional>

namespace qn {

class HomeDesktopView;
class HomeMobileView;

// The home frame's layout: the wide layout with its side bar from a window Metrics::wideFrom wide, the
// narrow single column below that. Crossing the breakpoint switches at once (the wide layout then
// starts afresh): unlike a WidthChooser, the layout not shown is not kept.
class HomeView final : public QWidget {
    Q_OBJECT
public:
    HomeView(TwitterEntity twitter, std::function<void()> onLogout, QWidget* parent = nullptr);

    void setTwitter(const TwitterEntity& twitter);
    [[nodiscard]] bool isWide() const { return m_desktop != nullptr; }
    [[nodiscard]] HomeDesktopView* desktopView() const { return m_desktop; }
    [[nodiscard]] HomeMobileView* mobileView() const { return m_mobile; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void chooseLayout();

    TwitterEntity m_twitter;
    std::function<void()> m_onLogout;
    QPointer<HomeDesktopView> m_desktop;
    QPointer<HomeMobileView> m_mobile;
};

} // namespace qn
