#pragma once

#include "feature/app/data/twitter_entity.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace qn {

class HomeDesktopNav;
class RoundedImage;
class TextView;

// One side-bar entry: its id, title, the page it shows and its icon.
struct DesktopMenu {
    int id = 0;
    QString title;
    std::function<QWidget*()> page;
    QString icon;
};

// The wide layout: the side bar on the left (Metrics::sideBarWidth wide in windows from
// Metrics::wideSideBarFrom wide, else Metrics::narrowSideBarWidth) and, to its right, the header with
// the page title and the account, above the selected page.
class HomeDesktopView final : public QWidget {
    Q_OBJECT
public:
    HomeDesktopView(TwitterEntity twitter, std::function<void()> onLogout, QWidget* parent = nullptr);

    void setTwitter(const TwitterEntity& twitter);
    // Shows the page of `menu`; the entry already shown keeps its page, another starts afresh.
    void onChangeMenu(const DesktopMenu& menu);

    [[nodiscard]] const QList<DesktopMenu>& menus() const { return m_menus; }
    [[nodiscard]] const DesktopMenu& activeMenu() const { return m_activeMenu; }
    [[nodiscard]] QWidget* activePage() const { return m_page; }
    [[nodiscard]] HomeDesktopNav* nav() const { return m_nav; }
    [[nodiscard]] int sideBarWidth() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QList<DesktopMenu> m_menus;
    DesktopMenu m_activeMenu;
    HomeDesktopNav* m_nav = nullptr;
    QWidget* m_main = nullptr;
    TextView* m_title = nullptr;
    TextView* m_handle = nullptr;
    RoundedImage* m_avatar = nullptr;
    QPointer<QWidget> m_page;
};

} // namespace qn
