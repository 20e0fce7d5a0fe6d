#pragma once

#include "feature/app/presentation/app_state.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace qn {

class AppVersion;
class PrincipalId;
class RoundedImage;
class TextView;

// The profile of the narrow layout: the linked accounts, the menu to the other pages and sign-out,
// and the version line.
class ProfileView final : public QWidget {
    Q_OBJECT
public:
    ProfileView(const AppState& state, std::function<void()> onLogout, std::function<void()> refresh, QWidget* parent = nullptr);

    void setState(const AppState& state);
    [[nodiscard]] AppVersion* version() const { return m_version; }

private:
    RoundedImage* m_avatar;
    TextView* m_handle;
    PrincipalId* m_principal;
    QWidget* m_principalGap;
    AppVersion* m_version;
};

// The profile page; while nobody is signed in it shows the sign-in view instead.
class ProfilePage final : public QWidget {
    Q_OBJECT
public:
    explicit ProfilePage(QWidget* parent = nullptr);
    // Pushes the page as a full-window route.
    static void push(QWidget* context);

    [[nodiscard]] ProfileView* view() const { return m_view; }

private:
    void present(const AppState& state);

    QPointer<ProfileView> m_view;
    QPointer<QWidget> m_signIn;
};

} // namespace qn
