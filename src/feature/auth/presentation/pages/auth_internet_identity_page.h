#pragma once

#include <QPointer>
#include <QWidget>

namespace qn {

class AuthXPage;

// The sign-in screen shown while no complete session exists. It hears the application's deep links
// for as long as it lives and pushes the X linking screen after each identity sign-in.
class AuthInternetIdentityPage final : public QWidget {
    Q_OBJECT
public:
    explicit AuthInternetIdentityPage(QWidget* parent = nullptr);

private:
    QPointer<AuthXPage> m_xPage;
};

} // namespace qn
