/*
 * Moves the shared Clock in several ways and checks how far its wall time and its monotonic time
 * follow. The table-driven test pins the clock, reads both times, makes one move, and compares the
 * two differences and the number of jumped signals. The other test runs on system time with an
 * offset. Both change the single Clock::instance(), so cleanup() returns it to system time after
 * each row.
 */
#include "core/Clock.h"
#include "support/ScheduleTestSupport.h"

#include <QSignalSpy>
#include <QtTest>

using namespace ScheduleTest;

// The settable wall clock beside the monotonic one: tests move them apart
// to stand for a wall clock that is set, and together for time that passes.
class TestClock : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { Clock::instance().useSystemTime(); }

    void movesOfAPinnedClock_data()
    {
        QTest::addColumn<QString>("move");
        QTest::addColumn<qint64>("by");
        QTest::addColumn<qint64>("wallMoved");
        QTest::addColumn<qint64>("monotonicMoved");
        QTest::newRow("pinned forward: time passed") << "pin" << qint64(5000) << qint64(5000) << qint64(5000);
        // Moving back 5000 ms takes the wall time along but leaves the monotonic time where it
        // was, since that one may not decrease.
        QTest::newRow("pinned back: no time passed") << "pin" << qint64(-5000) << qint64(-5000) << qint64(0);
        QTest::newRow("wall set ahead") << "wall" << qint64(86400000) << qint64(86400000) << qint64(0);
        QTest::newRow("wall set back") << "wall" << qint64(-86400000) << qint64(-86400000) << qint64(0);
        QTest::newRow("real time passes") << "pass" << qint64(7000) << qint64(7000) << qint64(7000);
        QTest::newRow("real time never runs back") << "pass" << qint64(-7000) << qint64(0) << qint64(0);
    }
    void movesOfAPinnedClock()
    {
        QFETCH(QString, move);
        QFETCH(qint64, by);
        QFETCH(qint64, wallMoved);
        QFETCH(qint64, monotonicMoved);
        Clock &clock = Clock::instance();
        pinClock(1715000000000);
        const qint64 wall = clock.nowMs();
        const qint64 monotonic = clock.monotonicMs();
        // The spy is created after the first pinClock(), so that pin is not counted.
        QSignalSpy jumped(&clock, &Clock::jumped);

        if (move == QLatin1String("pin"))
            pinClock(wall + by);
        else if (move == QLatin1String("wall"))
            setWallClock(wall + by);
        else
            passRealTime(by);
        QCOMPARE(clock.nowMs() - wall, wallMoved);
        QCOMPARE(clock.monotonicMs() - monotonic, monotonicMoved);
        // One signal is expected for each move, even in the last row, where neither time changes.
        QCOMPARE(jumped.size(), 1);
    }

    void anOffsetShiftsOnlyTheWallClock()
    {
        Clock &clock = Clock::instance();
        const qint64 monotonicBefore = clock.monotonicMs();
        // The LL makes the product 64-bit: three years are 94608000000 ms, too many for a 32-bit
        // int.
        clock.setOffsetMs(3LL * 365 * 24 * 3600 * 1000);
        QVERIFY(clock.nowMs() - QDateTime::currentMSecsSinceEpoch() > 365LL * 24 * 3600 * 1000);
        // The system's monotonic clock: it only moved on by the time this took.
        const qint64 moved = clock.monotonicMs() - monotonicBefore;
        QVERIFY2(moved >= 0 && moved < 60000, qPrintable(QString::number(moved)));
    }
};

QTEST_GUILESS_MAIN(TestClock)
#include "tst_clock.moc"
