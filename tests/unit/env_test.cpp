#include "core/env/app_env.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QUrl>

namespace qn {
namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

TEST(EnvTest, OneInstanceForTheProcess) { EXPECT_EQ(&appEnv(), &AppEnv::instance()); }

TEST(EnvTest, CallbackAddressIsSchemeAndHostOnly)
{
    const AppEnv& env = appEnv();
    EXPECT_EQ(env.oauthCallbackUrl(), env.deepLinkScheme() + QStringLiteral("://") + env.deepLinkHost());
    EXPECT_EQ(env.deepLinkScheme(), QStringLiteral("quenlonetwork"));
    EXPECT_EQ(env.deepLinkHost(), QStringLiteral("nodeapp"));
}

TEST(EnvTest, SettingsAreWellFormed)
{
    const AppEnv& env = appEnv();
    EXPECT_TRUE(env.baseUrl().endsWith(QStringLiteral("/api")));
    EXPECT_TRUE(env.wsUrl().startsWith(QStringLiteral("ws")));
    for (const QString& origin : {env.twitterApiHost(), env.twitterWebHost(), env.twitterOAuthWebHost(), env.icGatewayHost()}) {
        const QUrl url(origin);
        EXPECT_TRUE(url.isValid() && !url.scheme().isEmpty() && !url.host().isEmpty()) << origin.toStdString();
        EXPECT_TRUE(url.path().isEmpty()) << "an origin has no path: " << origin.toStdString();
    }
    EXPECT_GT(env.postgresPort(), 0);
    EXPECT_FALSE(env.environment().isEmpty());
}

TEST(EnvTest, CredentialsNeverStandInClearInTheSourceOrTheLibrary)
{
    const AppEnv& env = appEnv();
    const QByteArray source = readAll(QStringLiteral(QUENLO_ENV_SOURCE_PATH));
    const QByteArray library = readAll(QStringLiteral(QUENLO_APP_LIBRARY_PATH));
    ASSERT_FALSE(source.isEmpty());
    ASSERT_FALSE(library.isEmpty());
    for (const QString& secret : {env.twitterConsumerKey(), env.twitterConsumerSecret(), env.postgresPassword(), env.postgresUser(),
                                  env.postgresDb()}) {
        ASSERT_GE(secret.size(), 8) << "too short to tell apart from other text";
        EXPECT_FALSE(source.contains(secret.toUtf8())) << "in clear in the generated source";
        EXPECT_FALSE(library.contains(secret.toUtf8())) << "in clear in the library";
    }
}

} // namespace
} // namespace qn
