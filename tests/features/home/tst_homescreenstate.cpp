/*
 * Drives a real HomeScreenState through its flags, the shared clock and the stored preferences,
 * and checks the texts, buttons, signals and log lines that come out. Clock, store, navigator and
 * diagnostic sink are process-wide, so init() resets the store, clock and log before each run, and
 * tests set the clock or stored values before they build the screen state. Diagnostic lines
 * collect in m_log, which several tests use to see which steps ran. The watch readings come from a
 * separate Python process, so that test waits on the event loop.
 */
#include "core/Clock.h"
#include "core/Diagnostics.h"
#include "core/PreferencesStore.h"
#include "features/home/HomeScreenState.h"
#include "ui/navigation/WidgetNavigator.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <ctime>

namespace {
// Sets the Biosensor property of the connectivity manager stand-in.
void setBiosensor(const QStringList &records)
{
    QProcess driver;
    // The records follow the subcommand as separate arguments; an empty list passes none, which
    // the "empty list" row relies on.
    driver.start(QStringLiteral("/usr/bin/python3"),
                 QStringList { QStringLiteral(ORVEK_SOURCE_DIR "/sim/orvek-cm"), QStringLiteral("set-biosensor") } + records);
    QVERIFY(driver.waitForFinished(60000));
    QCOMPARE(driver.exitCode(), 0);
}

void setTimeZone(const char *zone)
{
    // The C library keeps its own copy of the zone, so tzset() must follow the change of TZ.
    qputenv("TZ", zone);
    tzset();
}
} // namespace

class TestHomeScreenState : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dataHome.isValid());
        // Set before any test builds a screen state, so files go to the temporary directory and
        // not to the user's own data.
        qputenv("XDG_DATA_HOME", m_dataHome.path().toUtf8());
        setDiagnosticSink([this](const QString &line) { m_log << line; });
    }
    void init()
    {
        // Qt Test calls init() before every data row as well, so a row never sees files, a fixed
        // clock or log lines left by the previous one.
        QDir(m_dataHome.path()).removeRecursively();
        PreferencesStore::instance().unloadForTests();
        Clock::instance().useSystemTime();
        m_log.clear();
    }
    void cleanupTestCase()
    {
        // The sink's lambda holds a pointer to this object, so it is replaced before the object
        // goes away.
        setDiagnosticSink({});
        Clock::instance().useSystemTime();
    }

    void clockTexts_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("utc");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("meridiem");
        QTest::addColumn<QString>("weekday");
        QTest::addColumn<QString>("date");
        // New York is five hours behind UTC in January: 05:07 UTC is 00:07 there, and the hour
        // after midnight is written as 12 with AM.
        QTest::newRow("just after midnight") << QByteArray("America/New_York") << "2024-01-05T05:07:00Z"
                                             << "12:07" << "AM" << "Friday" << "January 5, 2024";
        // One-digit hours keep a leading zero, and the 59 seconds are dropped without rounding the
        // minute up.
        QTest::newRow("morning, one digit") << QByteArray("UTC") << "2024-03-09T09:05:59Z"
                                            << "09:05" << "AM" << "Saturday" << "March 9, 2024";
        QTest::newRow("noon") << QByteArray("UTC") << "2024-07-04T12:30:00Z"
                              << "12:30" << "PM" << "Thursday" << "July 4, 2024";
        // Tokyo is nine hours ahead, so 14:59 UTC becomes 23:59 on the same day, shown as 11:59
        // PM.
        QTest::newRow("late evening, other zone") << QByteArray("Asia/Tokyo") << "2024-12-31T14:59:00Z"
                                                  << "11:59" << "PM" << "Tuesday" << "December 31, 2024";
    }
    void clockTexts()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, utc);
        // Zone and clock are both in place before the object is built, since its texts are
        // compared straight after construction.
        setTimeZone(zone.constData());
        Clock::instance().setFixed(QDateTime::fromString(utc, Qt::ISODate));

        HomeScreenState home;
        QTEST(home.timeText(), "time");
        QTEST(home.meridiemText(), "meridiem");
        QTEST(home.weekdayText(), "weekday");
        QTEST(home.dateText(), "date");

        // The 60 s refresh reads the clock once for all four texts.
        Clock::instance().setFixed(QDateTime::fromString(utc, Qt::ISODate).addSecs(3600));
        // The spy is attached after construction, so the single signal counted below comes from
        // getTime() alone.
        QSignalSpy changed(&home, &HomeScreenState::clockChanged);
        home.getTime();
        QCOMPARE(changed.count(), 1);
        // TZ belongs to the whole process and init() does not reset it, so the test puts UTC back
        // itself.
        setTimeZone("UTC");
    }

    void initialisationOrder()
    {
        HomeScreenState home;
        // init() emptied the log, so its first line now comes from the constructor.
        QVERIFY(!m_log.isEmpty());
        QCOMPARE(m_log.first(), QStringLiteral("print init started"));
        // With nothing stored the poll runs and finds nothing due.
        QVERIFY(m_log.contains(QStringLiteral("protocol_dateTime null")));
    }

    void nothingDueLeavesEveryButtonDark()
    {
        HomeScreenState home;
        for (const MainButtonModel &button : home.buttonModels())
            QVERIFY2(!button.isActive, qPrintable(button.title));
        QVERIFY(!home.pulsing());
        QVERIFY(home.countdownText().isEmpty());
    }

    void buttonsFollowTheFlags_data()
    {
        QTest::addColumn<QString>("flag");
        QTest::addColumn<int>("litButton");
        // The numbers are positions in buttonModels(). Position 3, Sync Issue, has no row because
        // none of these flags lights it.
        QTest::newRow("survey") << "isSurveyDue" << 0;
        QTest::newRow("weigh") << "isWeighDue" << 1;
        QTest::newRow("follow-up") << "isFollowupDue" << 2;
        QTest::newRow("protocol pending") << "isProtocolPending" << 4;
    }
    void buttonsFollowTheFlags()
    {
        QFETCH(QString, flag);
        QFETCH(int, litButton);
        HomeScreenState home;
        QSignalSpy rebuilt(&home, &HomeScreenState::buttonsChanged);
        // The flag is set by its property name, which lets one test body serve all rows; one
        // change must cause exactly one rebuild.
        home.flags()->setProperty(flag.toUtf8(), true);
        QCOMPARE(rebuilt.count(), 1);
        // Fetched after the change, as this list is a copy that would not follow later rebuilds.
        const QList<MainButtonModel> buttons = home.buttonModels();
        for (int i = 0; i < buttons.size(); ++i)
            QCOMPARE(buttons.at(i).isActive, i == litButton);
        QVERIFY(home.pulsing());
        QCOMPARE(buttons.at(3).title, QStringLiteral("Sync Issue"));
    }

    void darkAndSyncButtonsIgnoreTaps()
    {
        HomeScreenState home;
        // Drops the constructor's lines, so the log holds only what the taps cause.
        m_log.clear();
        for (int i = 0; i < 5; ++i)
            home.activate(i);
        QVERIFY2(!m_log.contains(QStringLiteral("### tappp")), "a dark Start Monitoring button must be inert");

        // Pending lights button 4 only, so button 3 is tapped while its neighbour is live and must
        // still do nothing.
        home.flags()->setProtocolPending(true);
        home.activate(3); // Sync Issue never does anything
        QVERIFY(!m_log.contains(QStringLiteral("### tappp")));
        QSignalSpy offer(home.protocol(), &WatchProtocol::offerDialogRequested);
        home.activate(4);
        // Counted without running the event loop, so the offer has to be emitted before activate()
        // returns.
        QCOMPARE(offer.count(), 1);
    }

    void countdownFollowsTheRunningProtocol_data()
    {
        QTest::addColumn<qint64>("leftMs");
        QTest::addColumn<QString>("text");
        // 47 h 59 min 59 s is 172,799 s, or 172,799,000 ms; with 47 whole hours left the text
        // shows one more, 48h.
        QTest::newRow("47h59m59s") << qint64(((47 * 60 + 59) * 60 + 59) * 1000LL) << "48h";
        QTest::newRow("24h30m") << qint64((24 * 60 + 30) * 60 * 1000LL) << "25h";
        QTest::newRow("4m30s") << qint64(270 * 1000LL) << "5m";
        QTest::newRow("59s") << qint64(59 * 1000LL) << "59s";
        QTest::newRow("after the end") << qint64(-5000) << "0s";
    }
    void countdownFollowsTheRunningProtocol()
    {
        QFETCH(qint64, leftMs);
        const QDateTime now = QDateTime::fromString("2024-05-01T10:00:00Z", Qt::ISODate);
        Clock::instance().setFixed(now);
        HomeScreenState home;
        // The end time is set before the running flag, so the countdown has its target when it
        // starts. The clock is fixed, so exactly leftMs remains.
        home.flags()->setProtocolDateTime(now.toMSecsSinceEpoch() + leftMs);
        home.flags()->setProtocolRunning(true);
        QTEST(home.countdownText(), "text");
    }

    void countdownStopsAtTheEnd()
    {
        const QDateTime now = QDateTime::fromString("2024-05-01T10:00:00Z", Qt::ISODate);
        Clock::instance().setFixed(now);
        HomeScreenState home;
        home.flags()->setProtocolDateTime(now.toMSecsSinceEpoch() + 2000);
        home.flags()->setProtocolRunning(true);
        QCOMPARE(home.countdownText(), QStringLiteral("2s"));

        // Jumps to 8 s past the end. The retrying compare runs the event loop, which gives the
        // countdown a chance to refresh its text and then stop.
        Clock::instance().setFixed(now.addSecs(10));
        QTRY_COMPARE(home.countdownText(), QStringLiteral("0s"));
        // After the end the text is no longer refreshed.
        QVERIFY(!home.isCountdownTicking());

        // A protocol that runs again ticks again.
        home.flags()->setProtocolRunning(false);
        // The clock still stands at 10 s after the start, so an end 20 s after it leaves 10 s.
        home.flags()->setProtocolDateTime(now.toMSecsSinceEpoch() + 20000);
        home.flags()->setProtocolRunning(true);
        QVERIFY(home.isCountdownTicking());
        QCOMPARE(home.countdownText(), QStringLiteral("10s"));
    }

    // The wall clock jumps years past the end of a running protocol: the
    // countdown keeps counting the real time left instead of showing 0s,
    // and goes on ticking when the clock comes back.
    void countdownKeepsRealTimeWhileTheWallClockIsAhead()
    {
        const QDateTime now = QDateTime::fromString("2024-05-01T10:00:00Z", Qt::ISODate);
        Clock::instance().setFixed(now);
        // Stored before the object is built: the running flag checked below is never set by the
        // test, so construction must derive it from this value.
        PreferencesStore::instance().writeValue(QStringLiteral("protocol_till"),
                                                now.toMSecsSinceEpoch() + 47 * 3600 * 1000LL);
        HomeScreenState home;
        QVERIFY(home.flags()->isProtocolRunning());
        // Half an hour of the 47 h has passed; 46 h 30 min are left, shown as 47h.
        Clock::instance().setFixed(now.addSecs(30 * 60));
        QTRY_COMPARE(home.countdownText(), QStringLiteral("47h"));

        // Unlike setFixed(), which stands for time really passing here, this shifts the wall clock
        // only, so the remaining time must not change.
        Clock::instance().setWallClock(now.addYears(3));
        // Wait for the completion check, whatever it decides.
        QTRY_VERIFY(!m_log.filter(QRegularExpression("protocol not over|showing dialog")).isEmpty());
        QVERIFY(m_log.filter(QStringLiteral("showing dialog")).isEmpty());
        // The poll is run by hand as well, because it too could take the stored end for past and
        // clear the running flag.
        home.availability()->newLoadPref();
        QVERIFY(home.flags()->isProtocolRunning());
        QCOMPARE(home.countdownText(), QStringLiteral("47h"));
        QVERIFY(home.isCountdownTicking());

        // One more minute than before the jump: 46 h 29 min are left, so the text is still 47h.
        Clock::instance().setWallClock(now.addSecs(31 * 60));
        home.availability()->newLoadPref();
        QVERIFY(home.flags()->isProtocolRunning());
        QVERIFY(home.isCountdownTicking());
        QCOMPARE(home.countdownText(), QStringLiteral("47h"));
        QVERIFY(m_log.filter(QStringLiteral("showing dialog")).isEmpty());
    }

    void watchCheckRedrawsOnLowReadings_data()
    {
        QTest::addColumn<QStringList>("records");
        QTest::addColumn<bool>("redrawn");
        // The last field is the reading compared with 90, and the limit itself counts as low: 90
        // redraws, 91 does not.
        QTest::newRow("above 90") << QStringList { "watch,1,wrist,95" } << false;
        QTest::newRow("at 90") << QStringList { "watch,1,wrist,90" } << true;
        QTest::newRow("only the first record counts") << QStringList { "watch,1,wrist,91", "watch,1,wrist,10" } << false;
        QTest::newRow("empty list") << QStringList {} << false;
    }
    void watchCheckRedrawsOnLowReadings()
    {
        QFETCH(QStringList, records);
        // Set before the object exists, so its check can only find these records.
        setBiosensor(records);
        HomeScreenState home;
        QSignalSpy checked(&home, &HomeScreenState::watchChecked);
        // The spy sees only signals sent after construction, so the check has to report from the
        // event loop, within 30 s.
        QVERIFY(checked.wait(30000));
        QTEST(checked.first().first().toBool(), "redrawn");
        // Whatever the reading, the check on its own must not start a protocol.
        QVERIFY(!home.flags()->isProtocolRunning());
    }

    void startTestSignalRunsTheReset()
    {
        HomeScreenState home;
        // Lit first, so that finding it dark afterwards shows the reset really ran.
        home.flags()->setSurveyDue(true);
        m_log.clear();
        WidgetNavigator::instance().signalStartTest()->raise();
        // The listener ran before raise() returned.
        QVERIFY(!m_log.isEmpty());
        QCOMPARE(m_log.first(), QStringLiteral("signalStartTest"));
        QVERIFY(!home.flags()->isSurveyDue());
    }

private:
    QTemporaryDir m_dataHome;
    QStringList m_log;
};

QTEST_GUILESS_MAIN(TestHomeScreenState)
#include "tst_homescreenstate.moc"
