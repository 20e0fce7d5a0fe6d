#include "single_instance.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace qn {
namespace {

class SingleInstanceTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
};

TEST_F(SingleInstanceTest, SecondLaunchHandsItsLinksToTheFirst)
{
    SingleInstance first(dir.path(), QStringLiteral("quenlonetwork"));
    ASSERT_TRUE(first.claim());
    QSignalSpy activated(&first, &SingleInstance::activated);
    QSignalSpy links(&first, &SingleInstance::linkReceived);

    SingleInstance second(dir.path(), QStringLiteral("quenlonetwork"));
    EXPECT_FALSE(second.claim());

    // forward() blocks while it writes; the few bytes wait in the socket buffer until the first
    // instance's event loop reads them.
    const QStringList arguments{QStringLiteral("/usr/bin/quenlonetwork"), QStringLiteral("quenlonetwork://nodeapp?delegation=abc"),
                                QStringLiteral("https://elsewhere.example/steal"), QStringLiteral("QuenloNetwork://nodeapp/second")};
    EXPECT_TRUE(second.forward(arguments));
    ASSERT_TRUE(QTest::qWaitFor([&] { return activated.count() == 1; }, 5000));
    ASSERT_EQ(links.count(), 2);
    EXPECT_EQ(links.at(0).at(0).toUrl(), QUrl(QStringLiteral("quenlonetwork://nodeapp?delegation=abc")));
    EXPECT_EQ(links.at(1).at(0).toUrl(), QUrl(QStringLiteral("QuenloNetwork://nodeapp/second")));
}

TEST_F(SingleInstanceTest, PlainSecondLaunchOnlyActivates)
{
    SingleInstance first(dir.path(), QStringLiteral("quenlonetwork"));
    ASSERT_TRUE(first.claim());
    QSignalSpy activated(&first, &SingleInstance::activated);
    QSignalSpy links(&first, &SingleInstance::linkReceived);
    SingleInstance second(dir.path(), QStringLiteral("quenlonetwork"));
    EXPECT_TRUE(second.forward({QStringLiteral("/usr/bin/quenlonetwork")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return activated.count() == 1; }, 5000));
    EXPECT_EQ(links.count(), 0);
}

TEST_F(SingleInstanceTest, OverlongLinksAreNotPassedOn)
{
    SingleInstance instance(dir.path(), QStringLiteral("quenlonetwork"));
    const QString longLink = QStringLiteral("quenlonetwork://nodeapp?d=") + QString(SingleInstance::kMaxLinkLength, QLatin1Char('a'));
    EXPECT_EQ(instance.linksIn({longLink, QStringLiteral("quenlonetwork://nodeapp")}), QStringList{QStringLiteral("quenlonetwork://nodeapp")});
}

TEST_F(SingleInstanceTest, LockIsReleasedWhenTheFirstInstanceEnds)
{
    {
        SingleInstance first(dir.path(), QStringLiteral("quenlonetwork"));
        ASSERT_TRUE(first.claim());
    }
    SingleInstance next(dir.path(), QStringLiteral("quenlonetwork"));
    EXPECT_TRUE(next.claim());
}

TEST_F(SingleInstanceTest, ForwardFailsWhenNobodyListens)
{
    SingleInstance lonely(dir.path(), QStringLiteral("quenlonetwork"));
    EXPECT_FALSE(lonely.forward({QStringLiteral("quenlonetwork://nodeapp")}, 200));
}

} // namespace
} // namespace qn
