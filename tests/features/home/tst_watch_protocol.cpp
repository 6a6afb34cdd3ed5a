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
    HomeFlags flags;
    WatchProtocol protocol{flags};
    QSignalSpy completion{&protocol, &WatchProtocol::completionDialogRequested};
    QSignalSpy running{&protocol, &WatchProtocol::runningDialogRequested};
    QSignalSpy offer{&protocol, &WatchProtocol::offerDialogRequested};
};

class TestWatchProtocol : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        pinTimeZone();
        m_now = localMs(2024, 5, 6, 10, 15, 30, 700);
    }
    void init()
    {
        m_sandbox = std::make_unique<StoreSandbox>();
        pinClock(m_now);
    }
    void cleanup() { m_sandbox.reset(); }

    void loadShowsTheStoredState_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("pending");
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("armed");
        QTest::addColumn<QString>("logLine");
        const qint64 now = m_now;
        const auto till = [](qint64 v) { return "{\"protocol_till\":" + QByteArray::number(v) + '}'; };

        QTest::newRow("absent") << QByteArray() << false << false << false << "protocol_dateTime null";
        QTest::newRow("-1") << till(-1) << false << false << false << "protocol_dateTime null";
        QTest::newRow("0 is pending") << till(0) << true << false << false << "protocol time: 0";
        QTest::newRow("ends in 1 ms") << till(now + 1) << false << true << true
                                      << "protocol time: " + QString::number(now + 1);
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
        if (!file.isEmpty())
            m_sandbox->writeFile(file);
        Home home;
        DiagnosticCapture log;

        home.protocol.loadProtocolPref();
        QCOMPARE(log.lines, QStringList{logLine});
        QCOMPARE(home.flags.isProtocolPending(), pending);
        QCOMPARE(home.flags.isProtocolRunning(), running);
        QCOMPARE(home.protocol.completionScheduler().isArmed(), armed);
        if (running)
            QCOMPARE(home.flags.protocolDateTime(), m_now + 1);
        // Nothing is written back, an ended protocol keeps its instant.
        QCOMPARE(m_sandbox->readFile(), file);
    }

    void loadOfAPassedEndLeavesTheFlagsAlone()
    {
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
        home.flags.setProtocolPending(true);
        home.protocol.startFromOffer();

        const qint64 end = localMs(2024, 5, 8, 10, 15, 30);
        QCOMPARE(PreferencesStore::instance().readAll().intValue(PreferenceKeys::protocolTill, -1),
                 std::optional<qint64>(end));
        QCOMPARE(home.flags.protocolDateTime(), end);
        QVERIFY(home.flags.isProtocolRunning());
        QVERIFY(!home.flags.isProtocolPending());
        QCOMPARE(countdownText(home.flags.protocolDateTime(), m_now), QStringLiteral("48h"));
        QCOMPARE(home.protocol.completionScheduler().targetMs(), end);
    }

    void completionFiresOnceAtTheEndAndClearsTheProtocol()
    {
        Home home;
        home.protocol.startFromOffer();
        const qint64 end = home.flags.protocolDateTime();
        DiagnosticCapture log;

        pinClock(end - 1);
        spinEventLoop();
        QCOMPARE(home.completion.size(), 0);

        pinClock(end);
        QTRY_COMPARE(home.completion.size(), 1);
        QVERIFY(!home.flags.isProtocolRunning());
        QVERIFY(!home.flags.isProtocolPending());
        QCOMPARE(log.lines, QStringList{"********* showing dialog for: " + diagnosticDateText(end)});
        QCOMPARE(m_sandbox->readFile(), QByteArray("{\"protocol_till\":-1}"));
        QVERIFY(!isProtocolRunning());

        pinClock(end + 3600 * 1000);
        spinEventLoop();
        QCOMPARE(home.completion.size(), 1);
    }

    void restartDuringARunningProtocolRearmsTheCheck()
    {
        const qint64 end = m_now + 3 * 3600 * 1000;
        // A new process: nothing in memory, only the file of the last run.
        m_sandbox->writeFile("{\"protocol_till\":" + QByteArray::number(end) + '}');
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

        tasks.testloadPref();
        QVERIFY(!home.flags.isProtocolRunning());
        QCOMPARE(home.flags.protocolDateTime(), qint64(0));

        DiagnosticCapture log;
        pinClock(end);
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
        QCOMPARE(log.lines.size(), 1);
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
        QVERIFY(!QFileInfo::exists(m_sandbox->filePath()));
    }

    void laterOnTheHomeOfferWritesNothing()
    {
        m_sandbox->writeFile("{\"protocol_till\":0}");
        Home home;
        home.protocol.loadProtocolPref();
        home.protocol.laterFromOffer();
        QVERIFY(home.flags.isProtocolPending());
        QCOMPARE(m_sandbox->readFile(), QByteArray("{\"protocol_till\":0}"));
    }

    void laterOnTheSurveyOfferMakesTheHomePendingAtOnce()
    {
        Home home;
        SetProtocolLater();
        home.protocol.loadProtocolPref();
        QVERIFY(home.flags.isProtocolPending());
        QVERIFY(!home.flags.isProtocolRunning());

        // The poll keeps a pending protocol pending.
        TaskAvailability(home.flags).newLoadPref();
        QVERIFY(home.flags.isProtocolPending());
    }

    void dialogTexts()
    {
        QCOMPARE(WatchProtocol::completeTitle(), QStringLiteral("Watch Monitoring \nComplete"));
        QCOMPARE(WatchProtocol::runningTitle(), QStringLiteral("Watch Monitoring \nRunning"));
        QVERIFY(WatchProtocol::completeText().startsWith("Congratulations! you have successfully completed"));
        QVERIFY(WatchProtocol::runningText().endsWith("while this countdown is active."));
    }

private:
    qint64 m_now = 0;
    std::unique_ptr<StoreSandbox> m_sandbox;
};

QTEST_GUILESS_MAIN(TestWatchProtocol)
#include "tst_watch_protocol.moc"
