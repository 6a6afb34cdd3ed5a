/*
 * Drives OneShotScheduler mainly with a clock that is pinned and moved by hand. The usual pattern
 * is to arm for an instant counted from m_start, move the clock, and then let the event loop run,
 * because actions are run from that loop and not from arm(). Two tests use the running clock
 * instead, to cover real timers and a jump of the offset. init() pins the shared Clock again
 * before each test, and cleanup() returns it to system time.
 */
#include "core/OneShotScheduler.h"
#include "support/ScheduleTestSupport.h"

#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

using namespace ScheduleTest;

class TestOneShotScheduler : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The zone has to be fixed first, because the instant that localMs() gives for 10:00
        // depends on it.
        pinTimeZone();
        m_start = localMs(2024, 5, 6, 10, 0, 0);
    }
    void init() { pinClock(m_start); }
    void cleanup() { Clock::instance().useSystemTime(); }

    void firesOnceAtTheInstantAndNotBefore()
    {
        OneShotScheduler scheduler;
        int runs = 0;
        scheduler.arm(m_start + 5000, [&] { ++runs; });
        spinEventLoop();
        QCOMPARE(runs, 0);

        // One millisecond short of the target: the move wakes nothing and the action stays armed.
        pinClock(m_start + 4999);
        spinEventLoop();
        QCOMPARE(runs, 0);
        QVERIFY(scheduler.isArmed());

        pinClock(m_start + 5000);
        QTRY_COMPARE(runs, 1);
        QVERIFY(!scheduler.isArmed());

        // Two minutes later the count is still 1, so a spent action is not run again by later
        // clock moves.
        pinClock(m_start + 120000);
        spinEventLoop();
        QCOMPARE(runs, 1);
    }

    void passedInstantFiresFromTheEventLoop()
    {
        OneShotScheduler scheduler;
        QSignalSpy fired(&scheduler, &OneShotScheduler::fired);
        int runs = 0;
        scheduler.arm(m_start - 5000, [&] { ++runs; });
        QCOMPARE(runs, 0); // never inside arm()
        QVERIFY(fired.wait());
        QCOMPARE(runs, 1);
    }

    void rearmingDropsThePreviousAction()
    {
        OneShotScheduler scheduler;
        QStringList ran;
        scheduler.arm(m_start + 1000, [&] { ran << "first"; });
        scheduler.arm(m_start + 2000, [&] { ran << "second"; });
        QCOMPARE(scheduler.targetMs(), m_start + 2000);

        pinClock(m_start + 1000);
        // The clock now stands at the first target. Had the replaced action survived, "first"
        // would be in the list.
        spinEventLoop();
        QVERIFY(ran.isEmpty());
        pinClock(m_start + 2000);
        QTRY_COMPARE(ran, QStringList{"second"});
    }

    void cancelDropsTheAction()
    {
        OneShotScheduler scheduler;
        int runs = 0;
        scheduler.arm(m_start + 1000, [&] { ++runs; });
        scheduler.cancel();
        QVERIFY(!scheduler.isArmed());
        pinClock(m_start + 5000);
        spinEventLoop();
        QCOMPARE(runs, 0);
        // With nothing armed the wait reads as -1, which keeps it apart from a real wait of 0 ms
        // or more.
        QCOMPARE(scheduler.currentWaitMs(), -1);
    }

    void longWaitIsCutIntoShortChunks()
    {
        OneShotScheduler scheduler;
        scheduler.arm(m_start + 48LL * 3600 * 1000, [] {});
        spinEventLoop();
        // The target is 172800000 ms away, yet the current wait may not exceed maxChunkMs; the
        // rest is left for later waits.
        QVERIFY(scheduler.currentWaitMs() > 0);
        QVERIFY(scheduler.currentWaitMs() <= OneShotScheduler::maxChunkMs);

        pinClock(m_start + 48LL * 3600 * 1000 - 1500);
        spinEventLoop();
        // Once 1500 ms remain, the wait is exactly that remainder. The pinned clock keeps it from
        // shrinking between the move and the check.
        QCOMPARE(scheduler.currentWaitMs(), 1500);
    }

    void firesOnTheRunningClock()
    {
        Clock::instance().useSystemTime();
        OneShotScheduler scheduler;
        QSignalSpy fired(&scheduler, &OneShotScheduler::fired);
        const qint64 target = Clock::instance().nowMs() + 150;
        qint64 ranAt = 0;
        scheduler.arm(target, [&] { ranAt = Clock::instance().nowMs(); });
        QVERIFY(fired.wait());
        // Running late is tolerated but running early is not, so a timer that wakes too soon must
        // not run the action.
        QVERIFY(ranAt >= target);
    }

    void clockJumpPastTheInstantFiresPromptly()
    {
        Clock::instance().useSystemTime();
        OneShotScheduler scheduler;
        QSignalSpy fired(&scheduler, &OneShotScheduler::fired);
        scheduler.arm(Clock::instance().nowMs() + 48LL * 3600 * 1000, [] {});
        spinEventLoop();
        // The offset puts the wall time about a second past the target. The action should then
        // follow within 20 seconds, not after 48 hours of waiting.
        Clock::instance().setOffsetMs(48LL * 3600 * 1000 + 1000);
        QVERIFY(fired.wait(20000));
    }

    void actionMayArmAgain()
    {
        OneShotScheduler scheduler;
        int runs = 0;
        // The action arms the same scheduler while it is itself being run. The new target must
        // outlast the end of the first run, which the isArmed() check below confirms.
        scheduler.arm(m_start + 1000, [&] {
            ++runs;
            scheduler.arm(m_start + 2000, [&] { ++runs; });
        });
        pinClock(m_start + 1000);
        QTRY_COMPARE(runs, 1);
        QVERIFY(scheduler.isArmed());
        pinClock(m_start + 2000);
        QTRY_COMPARE(runs, 2);
    }

    void runAtFiresOnceThenDeletesItself()
    {
        QObject owner;
        int runs = 0;
        // The QPointer turns null when the scheduler is deleted, so the test can watch for that
        // without touching a dead object.
        QPointer<OneShotScheduler> scheduler = OneShotScheduler::runAt(m_start + 1000, &owner, [&] { ++runs; });
        QCOMPARE(scheduler->parent(), &owner);
        spinEventLoop();
        QVERIFY(scheduler);

        pinClock(m_start + 1000);
        QTRY_VERIFY(scheduler.isNull());
        QCOMPARE(runs, 1);
    }

    void runAtDiesWithItsOwner()
    {
        int runs = 0;
        QPointer<OneShotScheduler> scheduler;
        {
            QObject owner;
            // The owner is destroyed at the end of this block and, as a QObject parent, deletes
            // the scheduler with it. Moving the clock to the target afterwards shows that no
            // pending action is left.
            scheduler = OneShotScheduler::runAt(m_start + 1000, &owner, [&] { ++runs; });
        }
        QVERIFY(scheduler.isNull());
        pinClock(m_start + 1000);
        spinEventLoop();
        QCOMPARE(runs, 0);
    }

private:
    qint64 m_start = 0;
};

QTEST_GUILESS_MAIN(TestOneShotScheduler)
#include "tst_one_shot_scheduler.moc"
