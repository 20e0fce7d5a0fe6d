#pragma once

#include "app_fixture.h"
#include "localnet_process.h"

#include <QAbstractButton>
#include <QStringList>
#include <QWidget>

#include <memory>

namespace qn {
class MyApp;
class Navigator;
struct ServiceAddresses;
}

namespace qn::test {

// Points the application at `localnet` (the build's settings name the fixed ports of a local run):
// job pages may reach its X pages, the engine its X pages and sign-in pages, the X session's
// profile also the application's scheme; registers the job windows. The addresses to configure with.
ServiceAddresses wireToLocalnet(LocalnetProcess& localnet);

// The whole application's screens against a private localnet: the registry is filled by the real
// composition root with localnet's addresses, and MyApp is shown in a window of its own.
class ScreenFixture : public AppFixture {
protected:
    void SetUp() override;
    void TearDown() override;
    // OAuth signatures carry real time: the X stand-in refuses timestamps five minutes off.
    [[nodiscard]] QDateTime startTime() const override { return QDateTime::currentDateTime(); }
    // Further localnet options (for instance "--auto-register").
    [[nodiscard]] virtual QStringList localnetArguments() const { return {}; }

    // Shows MyApp (with its root view) at `size`.
    MyApp& openApp(QSize size = {1440, 900});
    // The widget named `name` inside the application, or null.
    template <typename T = QWidget>
    [[nodiscard]] T* find(const QString& name) const
    {
        return window ? window->findChild<T*>(name) : nullptr;
    }
    // The navigator of the shown application's pages.
    [[nodiscard]] Navigator* navigator() const;
    // Clicks the button named `name` as a person would (it must be shown).
    void click(const QString& name);
    // The principal of the identity stored by the last sign-in.
    [[nodiscard]] QString storedPrincipal() const;
    // Makes the user of `principal` known to the backend, with documents of its own.
    void registerUser(const QString& principal, const nlohmann::ordered_json& documents = nlohmann::ordered_json::object());

    std::unique_ptr<LocalnetProcess> localnet;
    std::unique_ptr<QWidget> window;
    MyApp* app = nullptr;
};

} // namespace qn::test
