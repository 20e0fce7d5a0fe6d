/*
 * Checks the two value types behind the home screen: HomeState, which is changed by making copies,
 * and JobTable, which keeps jobs by id in the order they came. For the state, the tests settle
 * which fields a copy carries over, above all that a notice lives in one state only. For the
 * table, they settle what an insert or a removal does to the order, and that a copy taken earlier
 * never sees later changes. The helpers build the same values on each call, so the tests can
 * compare for equality.
 */
#include "feature/node/home_state.h"
#include "core/utc.h"
#include "feature/node/job_table.h"

#include <gtest/gtest.h>

namespace qn {
namespace {

// Every field but the id is fixed, the time of receipt included, so two calls with the same id
// give equal jobs; the test that inserts a job again unchanged depends on this.
ScrapJob job(const QString& id)
{
    ScrapJob j;
    j.type = QStringLiteral("TWITTER_PROFILE");
    j.url = QStringLiteral("http://127.0.0.1:18083/ada");
    j.jobId = id;
    j.receivedAt = QDateTime(QDate(2025, 3, 7), QTime(14, 0));
    j.limit = 20;
    j.scrollPauseTime = 1500;
    j.baseWaitSeconds = 60;
    return j;
}

// A state with a notice and a paused node, so that both what is kept and what is cleared can be
// seen.
HomeState busyState()
{
    HomeState s;
    UserDataEntity user;
    user.userPrincipalId = QStringLiteral("em77e-bvlzu-aq");
    user.balance = 12.5;
    // Designated initialisers have to follow the order in which the fields are declared; a new one
    // cannot simply go at the end.
    return s.copyWith({.status = RequestStatus::success,
                       .userDataEntity = user,
                       .node = NodeStatus::paused(QStringLiteral("on battery power")),
                       .internetSpeed = 42.0,
                       .internetPing = 18,
                       .chartData = QList<ChartEntity>{ChartEntity::filler(QStringLiteral("2025-03-07"))},
                       .snackbarMessage = QStringLiteral("Connected"),
                       .xSessionLapsed = true});
}

TEST(HomeStateTest, CopyWithKeepsWhatIsNotPassedButNeverTheNotice)
{
    const HomeState s = busyState();
    const HomeState copy = s.copyWith();
    EXPECT_FALSE(copy.snackbarMessage.has_value());
    // The lost notice is enough to make the two states unequal.
    EXPECT_NE(copy, s);
    EXPECT_EQ(copy.copyWith(), copy) << "without a notice, an empty copyWith is the same state";
    EXPECT_EQ(copy.userDataEntity, s.userDataEntity);
    EXPECT_EQ(copy.node, s.node);
    EXPECT_TRUE(copy.xSessionLapsed);
}

TEST(HomeStateTest, TheNodesStatusAndItsReasonTakePartInEquality)
{
    // The empty copyWith drops the notice first. With it still in s, each copy below would differ
    // from s for that reason alone, and the last check would fail.
    const HomeState s = busyState().copyWith();
    EXPECT_NE(s.copyWith({.node = NodeStatus::on()}), s);
    EXPECT_NE(s.copyWith({.node = NodeStatus::paused(QStringLiteral("on a metered connection"))}), s) << "another reason";
    EXPECT_EQ(s.copyWith({.node = NodeStatus::paused(QStringLiteral("on battery power"))}), s);
}

// Turning off resets the status to initial and drops the notice; the node's status stays as it is.
TEST(HomeStateTest, SetOffKeepsFiguresAndTheNodesStatusAndClearsTheRest)
{
    const HomeState s = busyState();
    const HomeState off = s.setOff();
    EXPECT_EQ(off.userDataEntity, s.userDataEntity);
    EXPECT_EQ(off.internetSpeed, 42.0);
    EXPECT_EQ(off.internetPing, 18);
    EXPECT_EQ(off.chartData, s.chartData);
    EXPECT_EQ(off.node, s.node) << "the channel says what the node does";
    EXPECT_TRUE(off.xSessionLapsed);
    EXPECT_EQ(off.status, RequestStatus::initial);
    EXPECT_FALSE(off.snackbarMessage.has_value());
}

TEST(JobTableTest, ReplacingAJobKeepsItsPlace)
{
    JobTable jobs;
    jobs.insert(job(QStringLiteral("a")));
    jobs.insert(job(QStringLiteral("b")));
    const QDateTime at = utcAt(QDate(2026, 3, 1), QTime(12, 0));
    // The id is already in the table, so this replaces the first job where it stands: still two
    // jobs, with "a" in front.
    jobs.insert(job(QStringLiteral("a")).copyWith(at, true));
    ASSERT_EQ(jobs.size(), 2);
    EXPECT_EQ(jobs.begin()->jobId, QStringLiteral("a"));
    EXPECT_TRUE(jobs.find(QStringLiteral("a"))->completed);
    EXPECT_EQ(jobs.find(QStringLiteral("a"))->resultAt, at);
    // The result tells whether there was a job to remove, so the second call returns false and
    // leaves the size at 1.
    EXPECT_TRUE(jobs.remove(QStringLiteral("a")));
    EXPECT_FALSE(jobs.remove(QStringLiteral("a")));
    EXPECT_EQ(jobs.size(), 1);
}

TEST(JobTableTest, CopiesAreValuesThatShareUntilOneChanges)
{
    JobTable original;
    original.insert(job(QStringLiteral("a")));
    original.insert(job(QStringLiteral("b")));
    // Taken before any change; the checks further down compare it with the original and with each
    // changed copy.
    const JobTable snapshot = original;

    // Each kind of change leaves the snapshot as it was, and the changed table finds its own jobs.
    JobTable replaced = original;
    // Insert returns whether the table changed, not whether the id was new: an equal job gives
    // false, the completed one under the same id gives true.
    EXPECT_FALSE(replaced.insert(job(QStringLiteral("a")))) << "the same job again changes nothing";
    EXPECT_TRUE(replaced.insert(job(QStringLiteral("a")).copyWith(utcAt(QDate(2026, 3, 1), QTime(12, 0)), true)));
    EXPECT_TRUE(replaced.find(QStringLiteral("a"))->completed);
    EXPECT_EQ(replaced.begin()->jobId, QStringLiteral("a")) << "in place";

    // The order goes from a, b to a, b, c, then b, c, and ends as b, c, a.
    JobTable added = original;
    EXPECT_TRUE(added.insert(job(QStringLiteral("c"))));
    EXPECT_TRUE(added.remove(QStringLiteral("a")));
    EXPECT_TRUE(added.insert(job(QStringLiteral("a"))));
    QStringList order;
    for (const ScrapJob& j : added)
        order << j.jobId;
    EXPECT_EQ(order, (QStringList{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a")})) << "a removed job comes back last";

    EXPECT_EQ(snapshot, original);
    EXPECT_FALSE(snapshot.find(QStringLiteral("a"))->completed);
    EXPECT_FALSE(snapshot.contains(QStringLiteral("c")));
    EXPECT_NE(replaced, snapshot);
    EXPECT_NE(added, snapshot);

    // Tables built apart compare by their jobs and their order.
    JobTable apart;
    // Filled separately and not copied, so equality here has to come from the contents: one job is
    // not enough, two in the same order are, and the same two reversed are not.
    apart.insert(job(QStringLiteral("a")));
    EXPECT_NE(apart, snapshot);
    apart.insert(job(QStringLiteral("b")));
    EXPECT_EQ(apart, snapshot);
    JobTable reversed;
    reversed.insert(job(QStringLiteral("b")));
    reversed.insert(job(QStringLiteral("a")));
    EXPECT_NE(reversed, snapshot);
    JobTable emptied = apart;
    emptied.remove(QStringLiteral("a"));
    emptied.remove(QStringLiteral("b"));
    // A table emptied by removals equals one that never held a job.
    EXPECT_EQ(emptied, JobTable{});
    EXPECT_EQ(JobTable{}.begin(), JobTable{}.end());
}

TEST(ScrapJobTest, CopyWithChangesOnlyResultCompletedAndWait)
{
    const ScrapJob j = job(QStringLiteral("x"));
    EXPECT_FALSE(j.resultAt.has_value());
    EXPECT_FALSE(j.completed);
    // Only the third argument carries a value: the wait goes from 60 to 90 seconds, while the
    // limit stays 20 and no result appears.
    const ScrapJob c = j.copyWith(std::nullopt, std::nullopt, 90);
    EXPECT_EQ(c.baseWaitSeconds, 90);
    EXPECT_EQ(c.limit, 20);
    EXPECT_EQ(c.url, j.url);
    EXPECT_FALSE(c.resultAt.has_value());
}

} // namespace
} // namespace qn
