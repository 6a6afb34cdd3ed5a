/*
 * Takes a watch protocol from offer to completion in moments by pinning and moving a controllable
 * clock, then letting the event loop run. The shared state is the stored protocol_till value: -1
 * or no file means no protocol, 0 an offered one, a larger value the epoch millisecond at which it
 * ends. A load or a start carries it into HomeFlags and arms a completion check, whose signal, log
 * line and write of -1 the tests count. init() gives each test a fresh store and the same pinned
 * instant, so the file and the clock have to be set before the load that should see them. The jump
 * tests add TaskAvailability's poll and move the wall clock apart from real time.
 */
#include "features/home/CountdownText.h"
#include "features/home/HomeFlags.h"
#include "features/home/TaskAvailability.h"
#include "features/home/WatchProtocol.h"
#include "schedule/PreferenceKeys.h"
#include "schedule/Schedule.h"
#include "support/ScheduleTestSupport.h"

#include <QSignalSpy>
#include <QtTest>

using namespace ScheduleTest;

// One home screen's worth of protocol state, as after a program start.
struct Home
{
    // Members are constructed in the order they are declared, and protocol takes a reference to
    // flags while the spies connect to protocol. Moving flags or protocol further down would hand
    // out objects that do not exist yet.
    HomeFlags flags;
    WatchProtocol protocol{flags};
    // The spies are connected before a test can call load or start, so their counts cover the
    // whole life of the protocol object.
    QSignalSpy completion{&protocol, &WatchProtocol::completionDialogRequested};
    QSignalSpy running{&protocol, &WatchProtocol::runningDialogRequested};
    QSignalSpy offer{&protocol, &WatchProtocol::offerDialogRequested};
};

// A home screen as it runs: loaded at its start, then polled, with the poll
// following the protocol.
struct PolledHome : Home
{
    // The Home base and the tasks member are both complete before this body runs, even though
    // tasks is declared at the end of the struct.
    PolledHome()
    {
        protocol.loadProtocolPref();
        tasks.followProtocol(&protocol);
    }
    void poll()
    {
        // Spinning the loop after the poll lets events that have come due, such as the completion
        // check, be handled before the caller looks at flags and spies.
        tasks.newLoadPref();
        spinEventLoop();
    }
    // The countdown box's text, as the home screen computes it.
    QString countdown() const
    {
        // One reading of the clock serves both arguments, so they differ by exactly remainingMs().
        // That is how the text can stay at 48h while the wall clock stands three years ahead.
        const qint64 now = Clock::instance().nowMs();
        return countdownText(now + protocol.remainingMs(flags.protocolDateTime()), now);
    }
    TaskAvailability tasks{flags};
};

constexpr qint64 secondMs = 1000;
constexpr qint64 minuteMs = 60 * secondMs;
constexpr qint64 hourMs = 60 * minuteMs;
// The int factors multiply to 26,280 before hourMs widens the result to 64 bits, giving
// 94,608,000,000, which would not fit a 32-bit int.
constexpr qint64 threeYearsMs = 3 * 365 * 24 * hourMs;

// Qt Test runs each private slot as a test. A slot whose name ends in _data supplies the rows for
// the slot without that ending, and init() and cleanup() run around every row.
class TestWatchProtocol : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // localMs() works in local time, so the zone has to be pinned before m_now is computed.
        // The 700 ms in m_now let the start test see that fractions of a second are dropped.
        pinTimeZone();
        m_now = localMs(2024, 5, 6, 10, 15, 30, 700);
    }
    void init()
    {
        m_sandbox = std::make_unique<StoreSandbox>();
        pinClock(m_now);
    }
    // Freeing the sandbox here means the next init() never builds a second one while the old one
    // still exists, as an assignment over a live pointer would do.
    void cleanup() { m_sandbox.reset(); }

    void loadShowsTheStoredState_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("pending");
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("armed");
        QTest::addColumn<QString>("logLine");
        // Qt Test builds the rows after initTestCase() but before init() has pinned the clock, so
        // they are based on m_now and not on a clock reading.
        const qint64 now = m_now;
        const auto till = [](qint64 v) { return "{\"protocol_till\":" + QByteArray::number(v) + '}'; };

        QTest::newRow("absent") << QByteArray() << false << false << false << "protocol_dateTime null";
        QTest::newRow("-1") << till(-1) << false << false << false << "protocol_dateTime null";
        QTest::newRow("0 is pending") << till(0) << true << false << false << "protocol time: 0";
        QTest::newRow("ends in 1 ms") << till(now + 1) << false << true << true
                                      << "protocol time: " + QString::number(now + 1);
        // The end itself already counts as passed: with till equal to now the protocol is not
        // running, while one millisecond more in the row above keeps it running and armed. The
        // passed instant is still logged.
        QTest::newRow("ends now") << till(now) << false << false << false
                                  << "protocol time: " + QString::number(now);
        QTest::newRow("ended before the start") << till(now - 60000) << false << false << false
                                                << "protocol time: " + QString::number(now - 60000);
    }
    void loadShowsTheStoredState()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, pending);
        QFETCH(bool, running);
        QFETCH(bool, armed);
        QFETCH(QString, logLine);
        // The empty column of the "absent" row means that no file is written at all. The last
        // comparison then expects the load not to have created one with content.
        if (!file.isEmpty())
            m_sandbox->writeFile(file);
        Home home;
        // Capturing starts after Home is built, so the exact comparison of the log covers the
        // lines of the load alone.
        DiagnosticCapture log;

        home.protocol.loadProtocolPref();
        QCOMPARE(log.lines, QStringList{logLine});
        QCOMPARE(home.flags.isProtocolPending(), pending);
        QCOMPARE(home.flags.isProtocolRunning(), running);
        QCOMPARE(home.protocol.completionScheduler().isArmed(), armed);
        // Only the "ends in 1 ms" row is running, which is why the expected instant can be written
        // as m_now + 1.
        if (running)
            QCOMPARE(home.flags.protocolDateTime(), m_now + 1);
        // Nothing is written back, an ended protocol keeps its instant.
        QCOMPARE(m_sandbox->readFile(), file);
    }

    void loadOfAPassedEndLeavesTheFlagsAlone()
    {
        // 1000 is one second after the epoch, long past for the pinned clock of 2024. Both flags
        // are raised by hand first, because flags left at false could not tell "left alone" from
        // "cleared".
        m_sandbox->writeFile("{\"protocol_till\":1000}");
        Home home;
        home.flags.setProtocolRunning(true);
        home.flags.setProtocolPending(true);
        home.protocol.loadProtocolPref();
        QVERIFY(home.flags.isProtocolRunning());
        QVERIFY(home.flags.isProtocolPending());
    }

    void loadStopsOnAValueOfTheWrongType()
    {
        // The quotes make the stored zero a string. It must not be taken for the number 0, which
        // would make the protocol pending.
        m_sandbox->writeFile("{\"protocol_till\":\"0\"}");
        Home home;
        DiagnosticCapture log;
        home.protocol.loadProtocolPref();
        QVERIFY(!home.flags.isProtocolPending());
        QVERIFY(log.lines.filter("protocol").size() == 1); // only the failure line
        QVERIFY(log.lines.filter("protocol time").isEmpty());
    }

    void startAtSubSecondStoresTheWholeSecondTwoDaysLater()
    {
        Home home;
        // The pending flag is raised first so that the check below can see startFromOffer() take
        // it away.
        home.flags.setProtocolPending(true);
        home.protocol.startFromOffer();

        // From 10:15:30.700 on 6 May the end becomes 10:15:30.000 on 8 May, which is 700 ms short
        // of 48 hours. The countdown still reads 48h, since it does not round a begun hour down.
        const qint64 end = localMs(2024, 5, 8, 10, 15, 30);
        QCOMPARE(PreferencesStore::instance().readAll().intValue(PreferenceKeys::protocolTill, -1),
                 std::optional<qint64>(end));
        QCOMPARE(home.flags.protocolDateTime(), end);
        QVERIFY(home.flags.isProtocolRunning());
        QVERIFY(!home.flags.isProtocolPending());
        QCOMPARE(countdownText(home.flags.protocolDateTime(), m_now), QStringLiteral("48h"));
        // The file, the flags and the armed check must all hold the same instant, or the
        // completion would come at a different time than the countdown shows.
        QCOMPARE(home.protocol.completionScheduler().targetMs(), end);
    }

    void completionFiresOnceAtTheEndAndClearsTheProtocol()
    {
        Home home;
        home.protocol.startFromOffer();
        const qint64 end = home.flags.protocolDateTime();
        DiagnosticCapture log;

        // One millisecond before the end the check must stay quiet, even though the event loop
        // gets a chance to run it.
        pinClock(end - 1);
        spinEventLoop();
        QCOMPARE(home.completion.size(), 0);

        pinClock(end);
        // QTRY_COMPARE keeps the event loop running until the value matches or a timeout passes,
        // so the test does not depend on how soon the check notices the moved clock.
        QTRY_COMPARE(home.completion.size(), 1);
        QVERIFY(!home.flags.isProtocolRunning());
        QVERIFY(!home.flags.isProtocolPending());
        QCOMPARE(log.lines, QStringList{"********* showing dialog for: " + diagnosticDateText(end)});
        QCOMPARE(m_sandbox->readFile(), QByteArray("{\"protocol_till\":-1}"));
        QVERIFY(!isProtocolRunning());

        // Another hour on, the count must still be 1: neither the check nor the -1 in the store
        // may bring the dialog up again.
        pinClock(end + 3600 * 1000);
        spinEventLoop();
        QCOMPARE(home.completion.size(), 1);
    }

    void restartDuringARunningProtocolRearmsTheCheck()
    {
        const qint64 end = m_now + 3 * 3600 * 1000;
        // A new process: nothing in memory, only the file of the last run.
        m_sandbox->writeFile("{\"protocol_till\":" + QByteArray::number(end) + '}');
        // Ninety minutes before the end the countdown reads 2h, because the begun hour counts as a
        // whole one.
        pinClock(end - 90 * 60 * 1000);
        Home after;
        after.protocol.loadProtocolPref();
        QVERIFY(after.flags.isProtocolRunning());
        QCOMPARE(countdownText(after.flags.protocolDateTime(), Clock::instance().nowMs()), QStringLiteral("2h"));

        pinClock(end);
        QTRY_COMPARE(after.completion.size(), 1);
        QCOMPARE(m_sandbox->readFile(), QByteArray("{\"protocol_till\":-1}"));
    }

    void activateDuringARunningProtocolSilencesTheOldCheck()
    {
        Home home;
        TaskAvailability tasks(home.flags);
        home.protocol.startFromOffer();
        const qint64 end = home.flags.protocolDateTime();

        // testloadPref() takes the protocol out of the flags and zeroes its instant, but the check
        // armed by the start is still waiting for the old end.
        tasks.testloadPref();
        QVERIFY(!home.flags.isProtocolRunning());
        QCOMPARE(home.flags.protocolDateTime(), qint64(0));

        DiagnosticCapture log;
        pinClock(end);
        // No signal is expected here, so the test waits for the log line that the silenced check
        // writes. Only after that do the checks for a missing dialog prove anything.
        QTRY_VERIFY(!log.lines.filter("dialog not showing").isEmpty());
        QCOMPARE(log.lines.filter("dialog not showing"),
                 QStringList{"################## dialog not showing old tiome: " + diagnosticDateText(end)});
        QCOMPARE(home.completion.size(), 0);
        QVERIFY(log.lines.filter("showing dialog for").isEmpty());
        QVERIFY(!home.flags.isProtocolRunning());
        QCOMPARE(PreferencesStore::instance().readAll().intValue(PreferenceKeys::protocolTill, 0),
                 std::optional<qint64>(-1));
    }

    void reloadingKeepsOnlyOneCheckArmed()
    {
        Home home;
        const qint64 firstEnd = m_now + 60000;
        const qint64 secondEnd = m_now + 120000;
        PreferencesStore::instance().writeValue(PreferenceKeys::protocolTill, firstEnd);
        home.protocol.loadProtocolPref();
        // Loading the same end a second time must not arm a second check, which would show up as
        // an extra completion or log line below.
        home.protocol.loadProtocolPref();
        PreferencesStore::instance().writeValue(PreferenceKeys::protocolTill, secondEnd);
        home.protocol.loadProtocolPref();
        DiagnosticCapture log;

        pinClock(firstEnd);
        spinEventLoop();
        QVERIFY(log.lines.isEmpty()); // the first check was dropped, not merely silenced
        QVERIFY(home.flags.isProtocolRunning());

        pinClock(secondEnd);
        QTRY_COMPARE(home.completion.size(), 1);
        pinClock(secondEnd + 60000);
        spinEventLoop();
        QCOMPARE(home.completion.size(), 1);
        // The log must hold a single line for the whole run past both ends, so a check that fired
        // silently for the dialog but still logged would fail here.
        QCOMPARE(log.lines.size(), 1);
    }

    // The wall clock jumps by `jumpBy` after `jumpAt` of real time, for
    // `lastsFor` of real time (0: it stays so). The protocol keeps running,
    // with its end in the file, until `realEnd` of real time has passed,
    // then completes exactly once.
    void wallClockJumpsNeitherEndNorLoseTheProtocol_data()
    {
        QTest::addColumn<qint64>("jumpAt");
        QTest::addColumn<qint64>("jumpBy");
        QTest::addColumn<qint64>("lastsFor");
        QTest::addColumn<qint64>("realEnd");
        QTest::addColumn<QString>("countdownWhileJumped");

        // After 10 of the 48 hours exactly 38 are left and the text reads 39h, so it shows the
        // whole hours left plus one. Likewise 47 hours left after the first hour read 48h in the
        // rows below.
        QTest::newRow("no jump") << 10 * hourMs << qint64(0) << qint64(0) << 48 * hourMs << "39h";
        QTest::newRow("3 years ahead for 80 s") << hourMs << threeYearsMs << 80 * secondMs << 48 * hourMs << "48h";
        QTest::newRow("3 years ahead for 25 s") << hourMs << threeYearsMs << 25 * secondMs << 48 * hourMs << "48h";
        QTest::newRow("3 years ahead for 2 h") << hourMs << threeYearsMs << 2 * hourMs << 48 * hourMs << "48h";
        // The jump at 1 h puts the wall clock at 47 h 59 min of the 48. It then crosses the end
        // during the 80 seconds it stays ahead, and goes back afterwards.
        QTest::newRow("a minute short of the end for 80 s")
            << hourMs << 46 * hourMs + 59 * minuteMs << 80 * secondMs << 48 * hourMs << "48h";
        QTest::newRow("5 h ahead for 5 min") << 10 * hourMs << 5 * hourMs << 5 * minuteMs << 48 * hourMs << "39h";
        // The empty text skips the countdown check; the row above already makes it for the same
        // jump at the same moment.
        QTest::newRow("5 h ahead for 20 min") << 10 * hourMs << 5 * hourMs << 20 * minuteMs << 48 * hourMs << "";
        // A clock that stays ahead is a correction: past the end, the real
        // time left still runs out; short of it, it is taken once it has
        // kept real time's pace for a while.
        QTest::newRow("corrected 3 years ahead") << 10 * hourMs << threeYearsMs << qint64(0) << 48 * hourMs << "39h";
        // A wall clock kept 5 hours ahead reaches the stored end after 43 hours of real time, and
        // one kept an hour back reaches it after 49.
        QTest::newRow("corrected 5 h ahead") << 10 * hourMs << 5 * hourMs << qint64(0) << 43 * hourMs << "";
        QTest::newRow("corrected 1 h back") << 10 * hourMs << -hourMs << qint64(0) << 49 * hourMs << "40h";
    }
    void wallClockJumpsNeitherEndNorLoseTheProtocol()
    {
        QFETCH(qint64, jumpAt);
        QFETCH(qint64, jumpBy);
        QFETCH(qint64, lastsFor);
        QFETCH(qint64, realEnd);
        QFETCH(QString, countdownWhileJumped);
        const qint64 start = localMs(2024, 5, 6, 10, 15, 30);
        // A start on a whole second loses nothing to the dropping of milliseconds, so the end is
        // exactly 48 hours later and the file content can be predicted.
        pinClock(start);
        PolledHome home;
        home.protocol.startFromOffer();
        const qint64 end = start + 48 * hourMs;
        const QByteArray runningFile = "{\"protocol_till\":" + QByteArray::number(end) + '}';
        DiagnosticCapture log;

        // Real time runs on in poll-sized steps; the protocol must be
        // running with its end kept at every one of them before realEnd.
        qint64 elapsed = 0;
        // elapsed is shared by all calls, so each call goes on where the last one stopped, in
        // steps of at most a minute. The last step is cut short to land exactly on until: 80
        // seconds become 60 and 20.
        const auto liveUntil = [&](qint64 until) {
            while (elapsed < until) {
                const qint64 step = std::min(until - elapsed, minuteMs);
                passRealTime(step);
                elapsed += step;
                home.poll();
                // From realEnd on the protocol may be over, so the checks stop, but time and polls
                // go on. This lets the same lambda run past the end.
                if (elapsed >= realEnd)
                    continue;
                QVERIFY2(home.flags.isProtocolRunning(), qPrintable(QString::number(elapsed / 1000)));
                QCOMPARE(home.flags.protocolDateTime(), end);
                QCOMPARE(home.completion.size(), 0);
                QCOMPARE(m_sandbox->readFile(), runningFile);
                QVERIFY(home.countdown() != QLatin1String("0s"));
            }
        };

        liveUntil(jumpAt);
        // A failed QVERIFY or QCOMPARE inside the lambda returns from the lambda only. Without
        // this question the test would carry on after the failure.
        if (QTest::currentTestFailed())
            return;
        // Only the wall clock moves here and elapsed stays as it is. The poll right after shows
        // the protocol the jump before any further real time has passed.
        setWallClock(Clock::instance().nowMs() + jumpBy);
        home.poll();
        QVERIFY(home.flags.isProtocolRunning());
        if (!countdownWhileJumped.isEmpty())
            QCOMPARE(home.countdown(), countdownWhileJumped);
        if (lastsFor > 0) {
            liveUntil(jumpAt + lastsFor);
            if (QTest::currentTestFailed())
                return;
            // Subtracting from the present reading takes back the jump alone and keeps the real
            // time that passed while the clock was ahead.
            setWallClock(Clock::instance().nowMs() - jumpBy);
            home.poll();
        }
        // Stopping a minute short, then going on to realEnd, pins the completion to the last step:
        // it may come neither before nor after it.
        liveUntil(realEnd - minuteMs);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(home.completion.size(), 0);

        liveUntil(realEnd);
        QTRY_COMPARE(home.completion.size(), 1);
        QVERIFY(!home.flags.isProtocolRunning());
        QCOMPARE(m_sandbox->readFile(), QByteArray("{\"protocol_till\":-1}"));
        QCOMPARE(log.lines.filter("showing dialog for").size(), 1);

        // Three more hours of polling must not start the protocol again or repeat its dialog.
        liveUntil(realEnd + 3 * hourMs);
        QCOMPARE(home.completion.size(), 1);
        QCOMPARE(log.lines.filter("showing dialog for").size(), 1);
        QVERIFY(!home.flags.isProtocolRunning());
    }

    // The program starts while the wall clock is past the end: the protocol
    // shows as not running but its end stays in the file, and the poll shows
    // it running again as soon as the clock is back before the end.
    void restartWhileTheWallClockIsAheadKeepsTheProtocol_data()
    {
        QTest::addColumn<bool>("clockComesBack");
        QTest::newRow("clock comes back") << true;
        QTest::newRow("clock stays ahead") << false;
    }
    void restartWhileTheWallClockIsAheadKeepsTheProtocol()
    {
        QFETCH(bool, clockComesBack);
        const qint64 now = localMs(2024, 5, 6, 10, 15, 30);
        const qint64 end = now + 47 * hourMs;
        const QByteArray runningFile = "{\"protocol_till\":" + QByteArray::number(end) + '}';
        m_sandbox->writeFile(runningFile);
        pinClock(now);
        // The wall clock is moved before PolledHome is built, since its constructor does the load
        // that has to see a time past the end.
        setWallClock(now + threeYearsMs);
        DiagnosticCapture log;
        PolledHome home;

        // Thirty polls ten seconds apart make five minutes of real time, during which no poll may
        // show the protocol as running or replace the stored end with -1.
        for (int i = 0; i < 30; ++i) {
            passRealTime(10 * secondMs);
            home.poll();
            QVERIFY(!home.flags.isProtocolRunning());
            QCOMPARE(m_sandbox->readFile(), runningFile);
        }
        QCOMPARE(home.completion.size(), 0);
        if (!clockComesBack)
            return;

        // The wall clock now reads five minutes after now, so 46 h 55 min are left and the
        // countdown gives 47h.
        setWallClock(Clock::instance().nowMs() - threeYearsMs);
        home.poll();
        QVERIFY(home.flags.isProtocolRunning());
        QCOMPARE(home.flags.protocolDateTime(), end);
        QCOMPARE(home.countdown(), QStringLiteral("47h"));

        // From here it runs to its end like any other.
        for (qint64 left = end - Clock::instance().nowMs(); left > 0; left -= std::min(left, 10 * minuteMs)) {
            QCOMPARE(home.completion.size(), 0);
            // left shrinks by the same amount as the time that passes. The 2815 minutes take 281
            // steps of ten minutes and a last one of five, so the clock stops exactly on the end.
            passRealTime(std::min(left, 10 * minuteMs));
            home.poll();
        }
        QTRY_COMPARE(home.completion.size(), 1);
        QCOMPARE(m_sandbox->readFile(), QByteArray("{\"protocol_till\":-1}"));
        QCOMPARE(log.lines.filter("showing dialog for").size(), 1);
    }

    // The program starts with the wall clock years behind (a device without
    // a battery-backed clock), then the clock is set right. Real time never
    // has more than the protocol's length left, so the protocol neither
    // waits years nor ends before that long when set past its end.
    void aWallClockFarBehindAtStartIsSetRight_data()
    {
        QTest::addColumn<qint64>("setTo");
        QTest::addColumn<qint64>("realEnd");
        // Set after 5 min to the right time (+ setTo); the end is 20 h after
        // the right time at the start.
        QTest::newRow("set to before the end") << qint64(0) << 20 * hourMs;
        // The clock is set 21 hours past the right time although the end is 20 hours after it. The
        // protocol then gets its full 48 hours of real time, counted from the program's start.
        QTest::newRow("set to after the end") << 21 * hourMs << 48 * hourMs;
    }
    void aWallClockFarBehindAtStartIsSetRight()
    {
        QFETCH(qint64, setTo);
        QFETCH(qint64, realEnd);
        const qint64 rightTime = localMs(2024, 5, 6, 10, 15, 30);
        const qint64 end = rightTime + 20 * hourMs;
        m_sandbox->writeFile("{\"protocol_till\":" + QByteArray::number(end) + '}');
        pinClock(rightTime);
        setWallClock(rightTime - threeYearsMs);
        DiagnosticCapture log;
        PolledHome home;
        // Seen from three years back the stored end lies far in the future, so the load shows the
        // protocol as running.
        QVERIFY(home.flags.isProtocolRunning());

        qint64 elapsed = 0;
        // This version makes no checks of its own, so its callers need not ask whether the test
        // has failed.
        const auto liveUntil = [&](qint64 until) {
            while (elapsed < until) {
                const qint64 step = std::min(until - elapsed, minuteMs);
                passRealTime(step);
                elapsed += step;
                home.poll();
            }
        };
        liveUntil(5 * minuteMs);
        // Five minutes of real time have passed by now, so the right time has moved on by as much;
        // setTo then adds the error of the row.
        setWallClock(rightTime + 5 * minuteMs + setTo);
        home.poll();
        liveUntil(realEnd - minuteMs);
        QCOMPARE(home.completion.size(), 0);
        QVERIFY(home.flags.isProtocolRunning());
        liveUntil(realEnd);
        QTRY_COMPARE(home.completion.size(), 1);
        QCOMPARE(m_sandbox->readFile(), QByteArray("{\"protocol_till\":-1}"));
    }

    // A step of the wall clock within reading noise is no jump: a protocol
    // the clock puts a moment past its end completes at once.
    void aSmallStepAtTheEndCompletesAtOnce()
    {
        PolledHome home;
        home.protocol.startFromOffer();
        const qint64 end = home.flags.protocolDateTime();
        // This leaves one second to the end. Setting the wall clock to 500 ms past it is therefore
        // a step of 1.5 seconds, and no poll follows: the event loop alone must bring the
        // completion.
        passRealTime(end - Clock::instance().nowMs() - secondMs);
        QCOMPARE(home.completion.size(), 0);
        setWallClock(end + 500);
        QTRY_COMPARE(home.completion.size(), 1);
        QCOMPARE(m_sandbox->readFile(), QByteArray("{\"protocol_till\":-1}"));
    }

    void tapAsksForTheDialogOfTheState_data()
    {
        QTest::addColumn<bool>("pending");
        QTest::addColumn<bool>("running");
        QTest::addColumn<int>("offers");
        QTest::addColumn<int>("runningDialogs");
        QTest::newRow("none") << false << false << 0 << 0;
        QTest::newRow("pending") << true << false << 1 << 0;
        QTest::newRow("running") << false << true << 0 << 1;
    }
    void tapAsksForTheDialogOfTheState()
    {
        QFETCH(bool, pending);
        QFETCH(bool, running);
        QFETCH(int, offers);
        QFETCH(int, runningDialogs);
        Home home;
        // The flags are set directly and nothing is loaded, so the choice of dialog can rest on
        // them alone.
        home.flags.setProtocolPending(pending);
        home.flags.setProtocolRunning(running);
        DiagnosticCapture log;

        home.protocol.protocolOnTap();
        QCOMPARE(log.lines, QStringList{"### tappp"});
        QCOMPARE(home.offer.size(), offers);
        QCOMPARE(home.running.size(), runningDialogs);
        QCOMPARE(home.completion.size(), 0);
        QCOMPARE(home.flags.isProtocolPending(), pending);
        QCOMPARE(home.flags.isProtocolRunning(), running);
        // The tap only asks for a dialog. Flags stay as they were and not even an empty preference
        // file may appear.
        QVERIFY(!QFileInfo::exists(m_sandbox->filePath()));
    }

    void laterOnTheHomeOfferWritesNothing()
    {
        m_sandbox->writeFile("{\"protocol_till\":0}");
        Home home;
        home.protocol.loadProtocolPref();
        // The stored 0 and the pending flag both have to survive, so that the offer can still be
        // tapped later.
        home.protocol.laterFromOffer();
        QVERIFY(home.flags.isProtocolPending());
        QCOMPARE(m_sandbox->readFile(), QByteArray("{\"protocol_till\":0}"));
    }

    void laterOnTheSurveyOfferMakesTheHomePendingAtOnce()
    {
        Home home;
        // Home already exists when the offer is put off, so the pending state can reach its flags
        // only through the load that follows.
        SetProtocolLater();
        home.protocol.loadProtocolPref();
        QVERIFY(home.flags.isProtocolPending());
        QVERIFY(!home.flags.isProtocolRunning());

        // The poll keeps a pending protocol pending.
        TaskAvailability(home.flags).newLoadPref();
        // The TaskAvailability used here is a temporary that was given no protocol to follow, so
        // its poll alone must leave the flag in place.
        QVERIFY(home.flags.isProtocolPending());
    }

    void dialogTexts()
    {
        // The titles are compared whole, including the space before the line break, while the long
        // texts are checked only at their start or end.
        QCOMPARE(WatchProtocol::completeTitle(), QStringLiteral("Watch Monitoring \nComplete"));
        QCOMPARE(WatchProtocol::runningTitle(), QStringLiteral("Watch Monitoring \nRunning"));
        QVERIFY(WatchProtocol::completeText().startsWith("Congratulations! you have successfully completed"));
        QVERIFY(WatchProtocol::runningText().endsWith("while this countdown is active."));
    }

private:
    // Set once in initTestCase() and only read afterwards, so the rows and every init() agree on
    // the same instant.
    qint64 m_now = 0;
    std::unique_ptr<StoreSandbox> m_sandbox;
};

// Creates a QCoreApplication without a GUI, which provides the event loop the checks need. The moc
// include has to follow because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestWatchProtocol)
#include "tst_watch_protocol.moc"
