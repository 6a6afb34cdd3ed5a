/*
 * Covers the two entry points of TaskAvailability: newLoadPref(), which turns stored due times
 * into home flags, and testloadPref(), which clears the flags, writes a fresh programme and lights
 * two tasks later by one-shot timers. Each test gets its own StoreSandbox and a pinned clock,
 * writes the JSON it needs, runs one of the two and compares flags, log lines or the file.
 * Expected times are absolute local instants, so the time zone is pinned before any of them is
 * computed.
 */
#include "core/OneShotScheduler.h"
#include "features/home/HomeFlags.h"
#include "features/home/TaskAvailability.h"
#include "schedule/PreferenceKeys.h"
#include "schedule/Schedule.h"
#include "support/ScheduleTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace ScheduleTest;

// Flags as one comparable value: survey, followup, weigh, pending, running.
using FlagSet = QList<bool>;

class TestTaskAvailability : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        pinTimeZone();
        // The extra 400 ms matter: due times fall on whole seconds, so a programme that merely
        // added 1000 ms to now would miss the expected instant.
        m_now = localMs(2024, 6, 15, 12, 0, 0, 400);
    }
    void init()
    {
        m_sandbox = std::make_unique<StoreSandbox>();
        pinClock(m_now);
    }
    // Ends the old sandbox before init() makes the next. Assignment alone would construct the new
    // one while the old one was still alive.
    void cleanup() { m_sandbox.reset(); }

    void pollSetsFlagsFromTheStore_data()
    {
        QTest::addColumn<QJsonObject>("stored");
        QTest::addColumn<FlagSet>("before");
        QTest::addColumn<FlagSet>("after");

        const qint64 now = m_now;
        const FlagSet none{false, false, false, false, false};
        const FlagSet protocolFlags{false, false, false, true, true};
        const QJsonArray fever{"Fever"};

        QTest::newRow("fresh device") << QJsonObject() << none << none;
        // A task is due from its exact instant on: now counts, now + 1 does not.
        QTest::newRow("survey_at equal to now") << QJsonObject{{"survey_at", now}} << none
                                                << FlagSet{true, false, false, false, false};
        QTest::newRow("survey_at 1 ms ahead") << QJsonObject{{"survey_at", now + 1}} << none << none;
        // Zero means nothing is scheduled, though it lies in the past as an instant. The flag
        // starts set to show that the poll also clears.
        QTest::newRow("survey_at 0 darkens") << QJsonObject{{"survey_at", 0}}
                                             << FlagSet{true, false, false, false, false} << none;
        // A follow-up needs both a time that has passed and a non-empty symptom list; an empty or
        // absent list keeps it dark.
        QTest::newRow("followup passed with symptoms")
            << QJsonObject{{"crucial_symptoms_at", now - 1}, {"crucial_symptoms", fever}} << none
            << FlagSet{false, true, false, false, false};
        QTest::newRow("followup passed, no symptoms")
            << QJsonObject{{"crucial_symptoms_at", now}, {"crucial_symptoms", QJsonArray()}}
            << FlagSet{false, true, false, false, false} << none;
        QTest::newRow("followup passed, symptoms absent") << QJsonObject{{"crucial_symptoms_at", now}} << none << none;
        QTest::newRow("followup ahead") << QJsonObject{{"crucial_symptoms_at", now + 1000}, {"crucial_symptoms", fever}}
                                        << none << none;
        // The zero rule wins over the symptom list.
        QTest::newRow("followup 0 with symptoms") << QJsonObject{{"crucial_symptoms_at", 0}, {"crucial_symptoms", fever}}
                                                  << none << none;
        QTest::newRow("weigh-in equal to now") << QJsonObject{{"measure_weight_at", now}} << none
                                               << FlagSet{false, false, true, false, false};
        QTest::newRow("weigh-in ahead") << QJsonObject{{"measure_weight_at", now + 1}}
                                        << FlagSet{false, false, true, false, false} << none;

        // Protocol flags are only ever cleared here.
        QTest::newRow("protocol absent") << QJsonObject() << protocolFlags << none;
        QTest::newRow("protocol -1") << QJsonObject{{"protocol_till", -1}} << protocolFlags << none;
        // Zero ends running but leaves pending alone, whereas -1 or an absent key clears both.
        QTest::newRow("pending survives 0") << QJsonObject{{"protocol_till", 0}} << protocolFlags
                                            << FlagSet{false, false, false, true, false};
        // At the exact end instant the protocol is already over; 1 ms earlier both flags stay.
        QTest::newRow("protocol ends now") << QJsonObject{{"protocol_till", now}} << protocolFlags << none;
        QTest::newRow("protocol ends in 1 ms") << QJsonObject{{"protocol_till", now + 1}} << protocolFlags
                                               << protocolFlags;
        // A future end does not light the flags, so whoever starts a protocol has to set them.
        QTest::newRow("never sets protocol flags") << QJsonObject{{"protocol_till", now + 1}} << none << none;
    }
    void pollSetsFlagsFromTheStore()
    {
        QFETCH(QJsonObject, stored);
        QFETCH(FlagSet, before);
        QFETCH(FlagSet, after);
        m_sandbox->writeFile(QJsonDocument(stored).toJson());
        HomeFlags flags;
        setFlags(flags, before);

        // The object lives only for this statement, so the poll must finish its work before it
        // returns.
        TaskAvailability(flags).newLoadPref();
        QCOMPARE(flagSet(flags), after);
    }

    void pollLogsEachTaskWithItsInstant()
    {
        // Half past midnight is logged with hour 24 beside the new date: 00:30 on 16 June reads
        // 2024-06-16 and 24:30:00.
        const qint64 weighAt = localMs(2024, 6, 16, 0, 30, 0);
        m_sandbox->writeFile(QJsonDocument(QJsonObject{{"survey_at", m_now},
                                                       {"crucial_symptoms_at", m_now},
                                                       {"crucial_symptoms", QJsonArray{"Cough"}},
                                                       {"measure_weight_at", weighAt}})
                                 .toJson());
        HomeFlags flags;
        // Both flags start set, because without protocol_till the poll clears them and logs each
        // clearing.
        flags.setProtocolPending(true);
        flags.setProtocolRunning(true);
        // Created after the setup, so it captures the poll alone. The full list is compared, which
        // fixes the order: survey, follow-up, weigh-in, protocol.
        DiagnosticCapture log;

        TaskAvailability(flags).newLoadPref();
        const QString at = diagnosticDateText(m_now);
        QCOMPARE(log.lines, (QStringList{
                                "######## newloadPref survey true: " + at,
                                "######## newloadPref followup true: " + at,
                                QString::fromUtf8("######## newloadPref weight false: 2024-06-16 \u2013 24:30:00"),
                                "********* setting isProtocolPending false",
                                "********* setting isProtocolRunning false",
                            }));
    }

    void pollStopsAtAKeyOfTheWrongType_data()
    {
        QTest::addColumn<QString>("badKey");
        QTest::addColumn<QJsonValue>("badValue");
        QTest::addColumn<FlagSet>("after");
        QTest::addColumn<int>("taskLines");

        // Every flag starts set and every good key would clear it, so the
        // flags still set show which steps did not run.
        QTest::newRow("survey_at text") << "survey_at" << QJsonValue("tomorrow")
                                        << FlagSet{true, true, true, true, true} << 0;
        // A number with a fraction is not accepted as an instant. The survey step has already run,
        // hence one cleared flag and one task line.
        QTest::newRow("crucial_symptoms_at fraction") << "crucial_symptoms_at" << QJsonValue(1.5)
                                                      << FlagSet{false, true, true, true, true} << 1;
        // The follow-up time has passed, so the list is read, and its wrong type stops the poll at
        // the same step as a bad time.
        QTest::newRow("crucial_symptoms text when read") << "crucial_symptoms" << QJsonValue("Fever")
                                                         << FlagSet{false, true, true, true, true} << 1;
        // A stored null is a wrong type, not an absent key. Survey and follow-up are done by then,
        // so two lines appear.
        QTest::newRow("measure_weight_at null") << "measure_weight_at" << QJsonValue(QJsonValue::Null)
                                                << FlagSet{false, false, true, true, true} << 2;
        // The text "-1" is not converted to a number. All three tasks were handled, yet both
        // protocol flags keep their value.
        QTest::newRow("protocol_till text") << "protocol_till" << QJsonValue("-1")
                                            << FlagSet{false, false, false, true, true} << 3;
    }
    void pollStopsAtAKeyOfTheWrongType()
    {
        QFETCH(QString, badKey);
        QFETCH(QJsonValue, badValue);
        QFETCH(FlagSet, after);
        QFETCH(int, taskLines);
        // The follow-up time lies in the past on purpose: with 0 the symptom list would not be
        // read, and its bad type would go unnoticed.
        QJsonObject stored{{"survey_at", 0},
                           {"crucial_symptoms_at", m_now - 1000},
                           {"crucial_symptoms", QJsonArray()},
                           {"measure_weight_at", 0},
                           {"protocol_till", -1}};
        stored[badKey] = badValue;
        m_sandbox->writeFile(QJsonDocument(stored).toJson(QJsonDocument::Compact));
        HomeFlags flags;
        setFlags(flags, {true, true, true, true, true});
        DiagnosticCapture log;

        TaskAvailability(flags).newLoadPref();
        QCOMPARE(flagSet(flags), after);
        QCOMPARE(log.lines.filter("newloadPref").size(), taskLines);
        // The protocol step comes last, so no bad key in these rows lets it clear a flag.
        QVERIFY(log.lines.filter("setting isProtocol").isEmpty());
    }

    void unreadSymptomListDoesNotStopThePoll()
    {
        // With a follow-up time of 0 the list is skipped, so its wrong type does no harm, and the
        // weigh-in time of 1, long past, still lights its flag.
        m_sandbox->writeFile("{\"crucial_symptoms_at\":0,\"crucial_symptoms\":\"Fever\",\"measure_weight_at\":1}");
        HomeFlags flags;
        TaskAvailability(flags).newLoadPref();
        QVERIFY(flags.isWeighDue());
    }

    void activateClearsEverythingAtOnce()
    {
        HomeFlags flags;
        setFlags(flags, {true, true, true, true, true});
        // Given a non-zero value so that the reset to 0 can be seen.
        flags.setProtocolDateTime(m_now + 3600000);

        TaskAvailability(flags).testloadPref();
        // Checked without running the event loop: the clearing must be complete when
        // testloadPref() returns.
        QCOMPARE(flagSet(flags), (FlagSet{false, false, false, false, false}));
        QCOMPARE(flags.protocolDateTime(), qint64(0));
    }

    void activateWritesAFreshProgrammeInOrder()
    {
        // 23:59:59.600 on New Year's Eve: both due times carry into the year.
        pinClock(localMs(2024, 12, 31, 23, 59, 59, 600));
        // The fraction is cut off before the delay is added: 23:59:59.600 becomes 23:59:59, plus 1
        // s gives midnight and plus 7 s gives 00:00:06.
        const qint64 t1 = localMs(2025, 1, 1, 0, 0, 0);
        const qint64 t2 = localMs(2025, 1, 1, 0, 0, 6);
        // These two keys exist beforehand with other values; the write must replace the values and
        // keep the keys at the front of the file.
        m_sandbox->writeFile("{\"protocol_till\":1735700000000,\"crucial_symptoms\":[\"Fever\"]}");
        HomeFlags flags;
        DiagnosticCapture log;

        TaskAvailability(flags).testloadPref();
        QCOMPARE(m_sandbox->readFile(),
                 "{\"protocol_till\":-1,\"crucial_symptoms\":[],\"survey_at\":" + QByteArray::number(t1)
                     + ",\"crucial_symptoms_at\":0,\"measure_weight_at\":" + QByteArray::number(t2) + '}');
        // Midnight is logged as 24:00:00 together with the new day's date, 1 January.
        QCOMPARE(log.lines, (QStringList{
                                QString::fromUtf8("2024-12-31 \u2013 23:59:59"),
                                QString::fromUtf8("######## survey new set test: 2025-01-01 \u2013 24:00:00"),
                                "######## crucial new set test: 0",
                            }));
    }

    void activateWritesKeysInFirstWriteOrder()
    {
        HomeFlags flags;
        TaskAvailability(flags).testloadPref();
        // Nothing is stored at first, so the key order is the order of the writes. In the test
        // above two keys kept their older places instead.
        QCOMPARE(PreferencesStore::instance().readAll().keys(),
                 (QStringList{"survey_at", "crucial_symptoms_at", "protocol_till", "crucial_symptoms",
                              "measure_weight_at"}));
    }

    void activateLightsSurveyAfterOneSecondAndWeighInAfterSeven()
    {
        // From 12:00:00.400 the fraction is dropped, giving 12:00:01 and 12:00:07: 600 ms and 6.6
        // s after the pinned start.
        const qint64 t1 = localMs(2024, 6, 15, 12, 0, 1);
        const qint64 t2 = localMs(2024, 6, 15, 12, 0, 7);
        HomeFlags flags;
        // Kept as a named object, because the schedulers are its children and would be destroyed
        // with it before they fired.
        TaskAvailability tasks(flags);
        tasks.testloadPref();
        DiagnosticCapture log;
        QCOMPARE(tasks.findChildren<OneShotScheduler *>().size(), 2);

        // Stops 1 ms short of the due time and lets events run, so a timer that fires early is
        // caught.
        pinClock(t1 - 1);
        spinEventLoop();
        QVERIFY(!flags.isSurveyDue());

        pinClock(t1);
        QTRY_VERIFY(flags.isSurveyDue());
        QVERIFY(!flags.isWeighDue());
        QCOMPARE(log.lines,
                 QStringList{QString::fromUtf8("######## survey true test: 2024-06-15 \u2013 12:00:01")});

        // The second timer gets the same check after the first has fired, so neither may light the
        // other's flag.
        pinClock(t2 - 1);
        spinEventLoop();
        QVERIFY(!flags.isWeighDue());
        pinClock(t2);
        QTRY_VERIFY(flags.isWeighDue());

        // Fire and forget: nothing is left behind.
        QTRY_COMPARE(tasks.findChildren<OneShotScheduler *>().size(), 0);
        QVERIFY(!flags.isFollowupDue());
        QVERIFY(!flags.isProtocolPending());
        QVERIFY(!flags.isProtocolRunning());
    }

    // Polls only read the schedule: a wall clock years ahead lights every
    // task, and back again darkens them, without moving any instant on.
    void aWallClockJumpAndBackMovesNoInstant()
    {
        // Due in 10, 5 and 15 minutes. A protocol_till of 0 keeps the pending flag set through
        // every poll below.
        const QByteArray file = "{\"survey_at\":" + QByteArray::number(m_now + 600000)
                                + ",\"crucial_symptoms_at\":" + QByteArray::number(m_now + 300000)
                                + ",\"crucial_symptoms\":[\"Fever\"],\"measure_weight_at\":"
                                + QByteArray::number(m_now + 900000) + ",\"protocol_till\":0}";
        m_sandbox->writeFile(file);
        HomeFlags flags;
        flags.setProtocolPending(true);
        TaskAvailability tasks(flags);
        tasks.newLoadPref();
        QCOMPARE(flagSet(flags), (FlagSet{false, false, false, true, false}));

        // The LL suffix is needed: 3 × 365 days is 94,608,000,000 ms, far beyond 32 bits.
        setWallClock(m_now + 3LL * 365 * 24 * 3600 * 1000);
        tasks.newLoadPref();
        QCOMPARE(flagSet(flags), (FlagSet{true, true, true, true, false}));

        // 80 s after the start, still before the nearest due time at 300 s, so all three tasks
        // must go dark again.
        setWallClock(m_now + 80000);
        tasks.newLoadPref();
        QCOMPARE(flagSet(flags), (FlagSet{false, false, false, true, false}));
        // Byte for byte the same text, so no poll wrote to the store.
        QCOMPARE(m_sandbox->readFile(), file);
    }

    void activateWorksWhenTheFileCannotBeWritten()
    {
        qputenv("XDG_DATA_HOME", "");
        qputenv("HOME", "");
        HomeFlags flags;
        TaskAvailability tasks(flags);
        DiagnosticCapture log;
        tasks.testloadPref();
        // One line for each of the five keys: a failed write must not keep the later ones from
        // being tried.
        QCOMPARE(log.lines.count("Unable to determine where to write preferences."), 5);

        // 12:00:07.400 is past both due times, so the two timers light their flags although
        // nothing was saved.
        pinClock(m_now + 7000);
        QTRY_VERIFY(flags.isSurveyDue() && flags.isWeighDue());
        // This poll would darken both flags if the new values were lost, so they must still be
        // readable without a file.
        tasks.newLoadPref();
        QCOMPARE(flagSet(flags), (FlagSet{true, false, true, false, false}));
    }

private:
    // Uses the same positions as flagSet() and the FlagSet comment; the three must change
    // together, or rows would compare the wrong flags.
    static void setFlags(HomeFlags &flags, const FlagSet &values)
    {
        flags.setSurveyDue(values.at(0));
        flags.setFollowupDue(values.at(1));
        flags.setWeighDue(values.at(2));
        flags.setProtocolPending(values.at(3));
        flags.setProtocolRunning(values.at(4));
    }
    static FlagSet flagSet(const HomeFlags &flags)
    {
        return {flags.isSurveyDue(), flags.isFollowupDue(), flags.isWeighDue(), flags.isProtocolPending(),
                flags.isProtocolRunning()};
    }

    qint64 m_now = 0;
    std::unique_ptr<StoreSandbox> m_sandbox;
};

QTEST_GUILESS_MAIN(TestTaskAvailability)
#include "tst_task_availability.moc"
