/*
 * Checks how numbered jobs take, share, wait for and release locks on names with subscripts. A
 * lock call names a job, one or more names and a time-out: 0 tries once, a positive number waits
 * that many milliseconds, and -1 waits without limit. Job numbers are plain arguments, so most
 * tests play several jobs from one thread. Tests of waiting use a second thread and join it before
 * they read its results.
 */
#include "testserver/store/globalstore.h"
#include "testserver/store/tests/storefixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace ts;
using ts::testing::subs;
using namespace std::chrono_literals;

namespace {

// The steady clock does not jump when the system time is set, so the waits measured with it can be
// compared with limits.
double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

TEST(LockTable, ConflictsWithAncestorsAndDescendantsOfOtherJobs)
{
    // Job 1 holds the first name and job 2 then asks for the second. They meet when one is the
    // other or lies above it in the tree. Subscripts are compared whole, so "1" and "10" are
    // apart, and so are the names ^X and ^XY.
    const struct {
        const char *heldName;
        Subscripts held;
        const char *wantedName;
        Subscripts wanted;
        bool conflict;
    } cases[] = {
        {"^X", subs({"1"}), "^X", {}, true},
        {"^X", subs({"1"}), "^X", subs({"1"}), true},
        {"^X", subs({"1"}), "^X", subs({"1", "2"}), true},
        {"^X", {}, "^X", subs({"5", "6"}), true},
        {"^X", subs({"1", "2"}), "^X", subs({"1"}), true},
        {"^X", subs({"1"}), "^X", subs({"2"}), false},
        {"^X", subs({"1", "2"}), "^X", subs({"1", "3"}), false},
        {"^X", subs({"1"}), "^X", subs({"10"}), false},
        {"^X", subs({"1"}), "^Y", subs({"1"}), false},
        {"^X", subs({"1"}), "^XY", subs({"1"}), false},
        {"X", subs({"1"}), "^X", subs({"1"}), false},   // a local name is another resource
        {"X", subs({"1"}), "X", {}, true},             // but locks other jobs out like a global
    };
    for (const auto &c : cases) {
        LockTable table;
        ASSERT_TRUE(table.lock(1, QByteArray(c.heldName), c.held, 0));
        // With a time-out of 0 a conflict shows at once as false, so the table needs no second
        // thread.
        const bool got = table.lock(2, QByteArray(c.wantedName), c.wanted, 0);
        EXPECT_EQ(got, !c.conflict) << c.heldName << '(' << c.held.join(',').constData() << ") vs "
                                    << c.wantedName << '(' << c.wanted.join(',').constData() << ')';
        // The holder itself is never blocked by its own locks, ancestors or descendants alike.
        table.unlockAll(2);
        // Job 2 was released first because it holds the wanted name in the rows without conflict,
        // and would then be the one blocking job 1.
        EXPECT_TRUE(table.lock(1, QByteArray(c.wantedName), c.wanted, 0));
    }
}

// Shared locks coexist with other jobs' shared locks on the same or overlapping names; an
// exclusive lock on either side conflicts, and the holder's own locks never do.
TEST(LockTable, SharedLocksCoexistAndExclusiveOnesConflict)
{
    // True stands for shared. Two jobs conflict only if their names overlap and at least one of
    // the locks is exclusive.
    const struct {
        bool heldShared;
        Subscripts held;
        bool wantedShared;
        Subscripts wanted;
        bool conflict;
    } cases[] = {
        {true, {}, true, {}, false},
        {true, subs({"1"}), true, {}, false},                 // ancestor and descendant, both shared
        {true, {}, true, subs({"1", "2"}), false},
        {true, {}, false, {}, true},                          // shared held, exclusive wanted
        {true, subs({"1"}), false, {}, true},
        {false, {}, true, {}, true},                          // exclusive held, shared wanted
        {false, {}, true, subs({"3"}), true},
        {true, subs({"1"}), false, subs({"2"}), false},       // other nodes do not meet
        {false, subs({"1"}), true, subs({"2"}), false},
    };
    for (const auto &c : cases) {
        LockTable table;
        ASSERT_TRUE(table.lock(1, {LockName{"^X", c.held, c.heldShared}}, 0));
        const bool got = table.lock(2, {LockName{"^X", c.wanted, c.wantedShared}}, 0);
        EXPECT_EQ(got, !c.conflict) << c.heldShared << '(' << c.held.join(',').constData() << ") vs "
                                    << c.wantedShared << '(' << c.wanted.join(',').constData() << ')';
        // Job 1 now asks for the opposite kind. If job 2 got its lock, that one may rightly block
        // job 1, so the outcome is left open. If it did not, only job 1's own locks exist and the
        // take must succeed.
        EXPECT_TRUE(table.lock(1, {LockName{"^X", c.wanted, !c.wantedShared}}, 0) || got)
            << "the holder is blocked by another job only";
        table.unlockAll(2);
        // With job 2 gone, job 1 may hold both kinds on overlapping names by now, and still gets
        // another.
        EXPECT_TRUE(table.lock(1, {LockName{"^X", c.wanted, c.wantedShared}}, 0));
    }
}

TEST(LockTable, SharedAndExclusiveTakesAreCountedAndReleasedApart)
{
    LockTable table;
    ASSERT_TRUE(table.lock(1, {LockName{"^X", {}, true}}, 0));
    ASSERT_TRUE(table.lock(1, {LockName{"^X", {}, true}}, 0));
    ASSERT_TRUE(table.lock(1, {LockName{"^X", {}, false}}, 0));   // its own shared lock is no bar
    // Two shared takes and one exclusive are kept as two counts for the same job and name.
    EXPECT_EQ(table.count(1, "^X", {}, true), 2);
    EXPECT_EQ(table.count(1, "^X", {}, false), 1);
    EXPECT_FALSE(table.lock(2, {LockName{"^X", {}, true}}, 0));   // the exclusive take keeps others out

    table.unlock(1, "^X", {}, false);
    EXPECT_EQ(table.count(1, "^X", {}, true), 2);                 // a release of its own kind only
    // Possible only now that the exclusive take is gone, since job 1's two shared ones do not
    // hinder another shared lock.
    ASSERT_TRUE(table.lock(2, {LockName{"^X", {}, true}}, 0));
    // A call without a LockName asks for an exclusive lock, so the shared locks of jobs 1 and 2
    // both stand in its way.
    EXPECT_FALSE(table.lock(3, "^X", {}, 0));
    table.unlock(1, "^X", {}, false);                               // holds none: nothing happens
    EXPECT_EQ(table.count(1, "^X", {}, true), 2);
    // Two takes need two releases. After them job 1 holds nothing, and job 2 alone keeps job 3
    // out.
    table.unlock(1, "^X", {}, true);
    table.unlock(1, "^X", {}, true);
    EXPECT_FALSE(table.lock(3, "^X", {}, 0));                       // job 2's shared lock is left
    table.unlockAll(2);
    EXPECT_TRUE(table.lock(3, "^X", {}, 0));
}

TEST(LockTable, ExclusiveWaiterIsWokenWhenTheLastSharedLockGoes)
{
    LockTable table;
    ASSERT_TRUE(table.lock(1, {LockName{"^X", {}, true}}, 0));
    // This lock lies below ^X, so it blocks an exclusive ^X just as the one on ^X itself does.
    ASSERT_TRUE(table.lock(2, {LockName{"^X", subs({"1"}), true}}, 0));
    // Read here while the waiter may be writing it, hence atomic. The plain result is read after
    // join(), which orders the two threads.
    std::atomic<bool> acquired{false};
    bool result = false;
    std::thread waiter([&] {
        result = table.lock(3, "^X", {}, 5000);
        acquired = true;
    });
    std::this_thread::sleep_for(30ms);
    // The waiter must look at the remaining locks again before it returns: job 2's shared one
    // still conflicts, so it has to go on waiting.
    table.unlock(1, "^X", {}, true);
    std::this_thread::sleep_for(30ms);
    EXPECT_FALSE(acquired.load());                                  // one shared lock is left
    table.unlockAll(2);
    waiter.join();
    EXPECT_TRUE(result);
    EXPECT_EQ(table.count(3, "^X", {}), 1);
}

TEST(LockTable, TimesOutAndCountsIncrementalTakes)
{
    LockTable table;
    ASSERT_TRUE(table.lock(1, "^X", subs({"1"}), 0));
    ASSERT_TRUE(table.lock(1, "^X", subs({"1"}), 0));
    EXPECT_EQ(table.count(1, "^X", subs({"1"})), 2);

    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(table.lock(2, "^X", {}, 40));
    // Slightly less than the 40 ms asked for, to allow for timer rounding.
    EXPECT_GE(msSince(start), 35);   // it did wait for its time-out

    // One release undoes one take, so the count goes from 2 to 1 and the name stays locked.
    table.unlock(1, "^X", subs({"1"}));
    EXPECT_EQ(table.count(1, "^X", subs({"1"})), 1);
    EXPECT_FALSE(table.lock(2, "^X", {}, 0));   // one take still held

    table.unlock(2, "^X", subs({"1"}));         // not its lock: nothing happens
    EXPECT_EQ(table.count(1, "^X", subs({"1"})), 1);

    table.unlock(1, "^X", subs({"1"}));
    EXPECT_EQ(table.count(1, "^X", subs({"1"})), 0);
    EXPECT_TRUE(table.lock(2, "^X", {}, 0));
}

TEST(LockTable, ManyNamesAreAllOrNothing)
{
    LockTable table;
    ASSERT_TRUE(table.lock(1, "^B", {}, 0));
    // ^A is free, but ^B("1") lies below job 1's ^B. The call must give up both, not keep the one
    // it could have had.
    EXPECT_FALSE(table.lock(2, {LockName{"^A", {}}, LockName{"^B", subs({"1"})}}, 0));
    EXPECT_EQ(table.count(2, "^A", {}), 0);
    EXPECT_TRUE(table.lock(3, "^A", {}, 0));   // job 2 kept nothing of its failed attempt
    table.unlockAll(3);
    table.unlock(1, "^B", {});
    EXPECT_TRUE(table.lock(2, {LockName{"^A", {}}, LockName{"^B", subs({"1"})}}, 0));
    EXPECT_EQ(table.count(2, "^B", subs({"1"})), 1);
}

TEST(LockTable, ReleaseAllFreesEveryTakeOfOneJob)
{
    // Goes through the store, whose lock calls follow the same rules as the table used in the
    // other tests.
    GlobalStore store;
    ASSERT_TRUE(store.lock(1, "^A", subs({"1"}), 0));
    ASSERT_TRUE(store.lock(1, "^A", subs({"1"}), 0));
    ASSERT_TRUE(store.lock(1, "^B", {}, 0));
    ASSERT_TRUE(store.lock(2, "^C", {}, 0));
    // One call drops both takes of ^A("1") as well as ^B, with no need to release each take by
    // itself.
    store.releaseAll(1);
    EXPECT_TRUE(store.lock(3, "^A", {}, 0));
    EXPECT_TRUE(store.lock(3, "^B", subs({"9"}), 0));
    EXPECT_FALSE(store.lock(3, "^C", subs({"1"}), 0));   // the other job's lock stays
}

TEST(LockTable, WaiterIsWokenByUnlockFromAnotherThread)
{
    // Waiting without limit and waiting with a limit are both tried, since either could miss the
    // wake-up.
    for (const int timeout : {-1, 5000}) {
        LockTable table;
        ASSERT_TRUE(table.lock(1, "^X", subs({"1"}), 0));
        std::atomic<bool> acquired{false};
        bool result = false;
        double waited = 0;
        std::thread waiter([&] {
            const auto start = std::chrono::steady_clock::now();
            result = table.lock(2, "^X", {}, timeout);
            waited = msSince(start);
            acquired = true;
        });
        // Gives the other thread time to reach the wait. Released sooner, the lock would simply be
        // free and the wake-up would not be tested.
        std::this_thread::sleep_for(30ms);
        EXPECT_FALSE(acquired.load()) << "timeout " << timeout;
        table.unlock(1, "^X", subs({"1"}));
        waiter.join();
        EXPECT_TRUE(result) << "timeout " << timeout;
        // Half of the 5000 ms limit: a waiter that noticed the release only at its deadline would
        // be far above this. With -1 a missed wake-up would hang in join() instead.
        EXPECT_LT(waited, 2500) << "timeout " << timeout;   // woken, not timed out
        EXPECT_EQ(table.count(2, "^X", {}), 1);
    }
}

TEST(LockTable, AbortWakesWaitersWithFailure)
{
    LockTable table;
    ASSERT_TRUE(table.lock(1, "^X", {}, 0));
    // Starts as true, so that the false expected below must come from the lock call.
    bool result = true;
    // Job 1 does not release its lock and there is no time-out, so the abort is what ends this
    // wait.
    std::thread waiter([&] { result = table.lock(2, "^X", {}, -1); });
    std::this_thread::sleep_for(20ms);
    table.abortWaits();
    waiter.join();
    EXPECT_FALSE(result);
    // A wait that was broken off must not leave a lock behind for job 2.
    EXPECT_EQ(table.count(2, "^X", {}), 0);
}
