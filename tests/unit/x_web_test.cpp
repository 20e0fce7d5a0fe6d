// Which addresses are X's, and which pages are X's login wall instead of the page asked for.
#include "feature/node/scraper/x_web.h"

#include <gtest/gtest.h>

namespace qn {
namespace {

TEST(XWebTest, XsAddressesAreItsHostAndSubdomainsOnItsSchemeAndPort)
{
    const XWeb x(QUrl(QStringLiteral("https://x.com")), {QUrl(QStringLiteral("https://twitter.com"))});
    const std::pair<const char*, bool> cases[] = {
        {"https://twitter.com/ada_quenlo", true}, // X's other host, as the build names it
        {"https://mobile.twitter.com/ada_quenlo", true},
        {"http://twitter.com/ada_quenlo", false},
        {"https://nottwitter.com/", false},
        {"https://x.com/ada_quenlo", true},
        {"https://X.COM/ada_quenlo", true},
        {"https://mobile.x.com/ada_quenlo/status/1", true},
        {"https://x.com:443/home", true},
        {"http://x.com/ada_quenlo", false},        // another scheme
        {"https://x.com:8443/ada_quenlo", false},  // another port
        {"https://notx.com/ada_quenlo", false},    // a host that only ends the same
        {"https://x.com.example.org/", false},     // X's name at the front of another host
        {"https://example.org/?u=https://x.com/", false},
        {"", false},
    };
    for (const auto& [address, isX] : cases)
        EXPECT_EQ(x.isX(QUrl(QString::fromLatin1(address))), isX) << address;

    const XWeb local(QUrl(QStringLiteral("http://127.0.0.1:18083")));
    EXPECT_TRUE(local.isX(QUrl(QStringLiteral("http://127.0.0.1:18083/ada_quenlo"))));
    EXPECT_FALSE(local.isX(QUrl(QStringLiteral("http://127.0.0.1:18080/ada_quenlo"))));
    EXPECT_FALSE(XWeb(QUrl()).isX(QUrl(QStringLiteral("https://x.com/"))));
}

TEST(XWebTest, TheLoginWallIsXsLoginOrSignUpFlowItsLoginButtonOrItsSignedOutPage)
{
    const XWeb x(QUrl(QStringLiteral("https://x.com")));
    const std::pair<const char*, bool> cases[] = {
        {R"({"href":"https://x.com/i/flow/login?redirect_after_login=%2Fada","login":false})", true},
        {R"({"href":"https://x.com/i/flow/signup","login":false})", true},
        {R"({"href":"https://x.com/login","login":false})", true},
        {R"({"href":"https://x.com/signup/extra","login":false})", true},
        {R"({"href":"https://x.com/ada_quenlo","login":true})", true}, // the wall over a page
        {R"({"href":"https://x.com/i/premium_sign_up","login":false})", false}, // a page of a signed-in account
        // x-web's signed-out page: ways to sign in, and none of a signed-in account's navigation.
        {R"({"href":"https://x.com/ada_quenlo","login":false,"signIn":true,"account":false})", true},
        {R"({"href":"https://x.com/ada_quenlo/status/7","signIn":true})", true},
        {R"({"href":"https://x.com/ada_quenlo","login":false,"signIn":true,"account":true})", false}, // e.g. "add an account"
        {R"({"href":"https://x.com/ada_quenlo","login":false,"signIn":false,"account":false})", false}, // an error page
        {R"({"href":"https://x.com/ada_quenlo","signIn":"true","account":false})", false},
        // Another site's login button or sign-in links are no lapse of the X session.
        {R"({"href":"https://example.org/page","login":true})", false},
        {R"({"href":"https://example.org/page","login":false,"signIn":true,"account":false})", false},
        {R"({"href":"https://x.com.example.org/i/flow/login","login":true})", false},
        {R"({"href":"https://x.com/ada_quenlo","login":false})", false},
        {R"({"href":"https://x.com/loginless_user","login":false})", false}, // an account, not the flow
        {R"({"href":"https://x.com/ada/i/flow/login","login":false})", false},
        {R"({"href":"https://example.org/login","login":false})", false}, // another site's login page
        {R"({"href":"https://example.org/ada","login":true})", false}, // a button of that name on another site's page
        {R"({"href":"https://x.com/i/flow/login"})", true},
        {R"({"login":true})", false},  // not a probe's answer
        {R"({"href":7,"login":true})", false},
        {"[1,2]", false},
        {"not json", false},
        {"", false},
    };
    for (const auto& [answer, wall] : cases)
        EXPECT_EQ(x.isLoginWall(QString::fromLatin1(answer)), wall) << answer;
}

} // namespace
} // namespace qn
