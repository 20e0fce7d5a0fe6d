#pragma once

#include "feature/shell/home_desktop_view.h"

#include <QList>
#include <QWidget>

#include <functional>

namespace qn {

class DefaultMenuItem;
class PrincipalId;

// The side bar: the logo, one menu entry per page, and at the foot the principal, "Logout" and the
// version line.
class HomeDesktopNav final : public QWidget {
    Q_OBJECT
public:
    HomeDesktopNav(const QList<DesktopMenu>& menus, int activeId, std::function<void(const DesktopMenu&)> onSelect,
                   std::function<void()> onLogout, QWidget* parent = nullptr);

    void setActive(int id);
    [[nodiscard]] const QList<DefaultMenuItem*>& items() const { return m_items; }
    [[nodiscard]] PrincipalId* principalButton() const { return m_principal; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<DesktopMenu> m_menus;
    QList<DefaultMenuItem*> m_items;
    PrincipalId* m_principal = nullptr;
};

} // namespace qn
