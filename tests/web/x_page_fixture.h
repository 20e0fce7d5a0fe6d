#pragma once

// The fixture of the tests that run the scraping script in the real web engine on localnet's X
// pages: job windows behind the local profile's policy, in a profile signed in to localnet's X.
#include "app_fixture.h"
#include "await.h"
#include "await_advancing.h"
#include "localnet_process.h"
#include "x_session.h"

#include "core/log/log.h"
#include "core/network/egress_guard.h"
#include "core/platform/browser_profiles.h"
#include "core/platform/qt_web_view_window.h"
#include "feature/node/scraper/desktop_scrap_service.h"
#include "feature/utils/desktop_webview_utils.h"

#include <QWebEngineProfile>

#include <nlohmann/json.hpp>

namespace qn::test {

class ScraperEngineTest : public AppFixture {
protected:
    using Json = nlohmann::ordered_json;

    void SetUp() override
    {
        AppFixture::SetUp();
        ASSERT_TRUE(localnet.isRunning());
        // As in the local profile: localnet's X pages are the one private address job pages (and
        // the engine's connections) may reach.
        policy = AddressPolicy(QStringList{localnet.xWebHostPort()});
        EgressGuard::instance().setPolicy(policy);
        BrowserProfiles::instance().setPolicy(policy);
        windows = std::make_shared<QtWebViewWindowService>(policy);
        // X shows its pages only to a signed-in browser: the job windows' profile holds a session,
        // as after a sign-in in the X login sheet.
        xProfile = BrowserProfiles::instance().kept(getUserDataFolderPath());
        ASSERT_TRUE(giveXSession(*xProfile, signInToX(localnet), localnet.xWebOrigin()));
    }
    // The job windows read X as `account` from now on.
    void readXAs(const QString& account) { ASSERT_TRUE(giveXSession(*xProfile, signInToX(localnet, account), localnet.xWebOrigin())); }
    void TearDown() override
    {
        Log::setConsoleWriter({}); // a test's writer refers to the test's own, gone variables
        for (const auto& w : opened)
            w->close();
        opened.clear();
        windows.reset();
        xProfile.reset();
        AppFixture::TearDown();
    }

    [[nodiscard]] XWeb xWeb() const { return XWeb(QUrl(localnet.xWebOrigin())); }

    // A hidden scraping window at `path` of the X pages, loaded, with the page console captured.
    std::shared_ptr<WebViewWindow> open(const QString& path)
    {
        std::shared_ptr<WebViewWindow> window = await(createDesktopWebview(*windows, false));
        opened.push_back(window);
        const QUrl url(localnet.xWebOrigin() + path);
        window->load(url);
        // Loaded: the page at the address (not the blank one before it), with everything in.
        const QString loaded = QStringLiteral("location.href === %1 && document.readyState === 'complete'")
                                   .arg(QString::fromStdString(Json(url.toString(QUrl::FullyEncoded).toStdString()).dump()));
        EXPECT_TRUE(waitUntil([&] { return await(window->evaluate(loaded)) == QStringLiteral("true"); }));
        await(window->evaluate(QStringLiteral("window.consoleLines = []; console.log = function (m) { window.consoleLines.push(String(m)); };")));
        return window;
    }

    // Injects `call` and waits for the collector's records.
    Json collect(const std::shared_ptr<WebViewWindow>& window, const QString& call)
    {
        await(window->evaluate(DesktopScrapService::buildInjection(QStringLiteral("job-1"), call)));
        std::optional<QString> posts;
        EXPECT_TRUE(waitUntil([&] {
            posts = await(window->evaluate(QStringLiteral("window.scrapedPosts")));
            return posts && *posts != QLatin1String("null");
        })) << call.toStdString();
        return Json::parse(posts.value_or(QStringLiteral("null")).toStdString());
    }

    QStringList consoleLines(const std::shared_ptr<WebViewWindow>& window)
    {
        const Json lines = Json::parse(await(window->evaluate(QStringLiteral("window.consoleLines"))).value_or(QStringLiteral("[]")).toStdString());
        QStringList out;
        for (const auto& l : lines)
            out << QString::fromStdString(l.get<std::string>());
        return out;
    }

    LocalnetProcess localnet;
    AddressPolicy policy;
    std::shared_ptr<QtWebViewWindowService> windows;
    std::shared_ptr<QWebEngineProfile> xProfile;
    std::vector<std::shared_ptr<WebViewWindow>> opened;
};

} // namespace qn::test
