#pragma once

#include "automation_client.h"
#include "localnet_process.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <memory>

namespace qn::test {

// The real launcher as a separate process against localnet on the local profile's ports, with a
// home of its own (data, configuration and runtime folders), driven through its automation channel.
class LauncherFixture : public ::testing::Test {
protected:
    using Json = nlohmann::ordered_json;

    void SetUp() override;
    void TearDown() override;

    // Starts the launcher with `arguments` (and `extraEnv`) and connects to its automation channel.
    void startApp(const QStringList& arguments = {}, const QProcessEnvironment& extraEnv = {});
    // Ends it with SIGTERM (killed after 10 s); returns its exit code.
    int stopApp();
    // Runs the launcher to its end (for the command-line modes); returns its exit code and output.
    std::pair<int, QString> runLauncher(const QStringList& arguments, const QProcessEnvironment& extraEnv = {}, int timeoutMs = 60000);
    // The environment the launcher runs in.
    [[nodiscard]] QProcessEnvironment launcherEnvironment(const QProcessEnvironment& extra) const;
    // The frames localnet received with this "text" ("": registrations).
    QList<Json> received(const std::string& text);
    // Start → X linking on localnet's authorization page → the referral screen's "Skip" → home.
    void signInThroughTheScreens();
    // Links X in the login sheet (the X linking screen is shown).
    // How the X login sheet signs in to X when its browser has no session: on the authorization
    // page's own form, or on X's login flow.
    enum class XSignIn { authorizePage, loginFlow };
    void linkX(XSignIn how = XSignIn::authorizePage);
    // Whether the X login sheet's page has an element of that id.
    bool sheetShows(const QString& id);
    // Starts the headless node from `sessionFile` with no display and no automation channel; its
    // standard output collects in `out`. The variables named in `without` are not in its environment.
    void startHeadless(QProcess& node, QByteArray& out, const QString& sessionFile, const QProcessEnvironment& extraEnv,
                       const QStringList& without = {});
    // Connections on localnet's job channel: registered ones, and all open ones.
    int registered() { return localnet->control("GET", QStringLiteral("/_control/ws/clients")).value("registered", -1); }
    int openChannels() { return localnet->control("GET", QStringLiteral("/_control/ws/clients")).value("open", -1); }
    // The settings file of the launcher's user.
    [[nodiscard]] QString settingsPath() const { return home.path() + QStringLiteral("/config/quenlonetwork/settings.ini"); }

    QTemporaryDir home;
    std::unique_ptr<LocalnetProcess> localnet;
    QProcess app;
    QByteArray console;
    AutomationClient ui;
};

} // namespace qn::test
