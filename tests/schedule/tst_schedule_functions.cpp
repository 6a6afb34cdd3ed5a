/*
 * Checks how the due times of the survey, the follow-up and the protocol are worked out, stored
 * and logged. The time zone is pinned once, before any row is built, because the expected instants
 * come from local calendar fields. Each test runs in a StoreSandbox of its own; where the current
 * time matters it pins the clock first, then calls the function and compares the stored value,
 * often also the exact bytes of the file and the diagnostic lines. A DiagnosticCapture has to
 * exist before the call whose lines it collects.
 */
#include "schedule/PreferenceKeys.h"
#include "schedule/Schedule.h"
#include "support/ScheduleTestSupport.h"

#include <QtTest>

using namespace ScheduleTest;

class TestScheduleFunctions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { pinTimeZone(); }
    void init() { m_sandbox = std::make_unique<StoreSandbox>(); }
    // Ends the old sandbox here; otherwise init() would build the next one while the old one still
    // existed, as make_unique runs before the assignment.
    void cleanup() { m_sandbox.reset(); }

    void dateTextUsesEnDashAndHoursOneToTwentyFour_data()
    {
        QTest::addColumn<qint64>("instant");
        QTest::addColumn<QString>("text");
        // Hour 0 is written as 24 while the date is already that of the new day: five past
        // midnight on 1 January reads "2025-01-01 – 24:05:30" and means the start of that day, not
        // its end.
        QTest::newRow("midnight") << localMs(2024, 1, 2, 0, 0, 0) << QString::fromUtf8("2024-01-02 \u2013 24:00:00");
        QTest::newRow("after midnight") << localMs(2025, 1, 1, 0, 5, 30, 999)
                                        << QString::fromUtf8("2025-01-01 \u2013 24:05:30");
        QTest::newRow("one o'clock") << localMs(2024, 7, 4, 1, 2, 3) << QString::fromUtf8("2024-07-04 \u2013 01:02:03");
        QTest::newRow("afternoon") << localMs(2024, 12, 31, 23, 59, 59) << QString::fromUtf8("2024-12-31 \u2013 23:59:59");
        // The epoch is shown in local time, not UTC.
        QTest::newRow("zero") << qint64(0) << QString::fromUtf8("1969-12-31 \u2013 19:00:00");
    }
    void dateTextUsesEnDashAndHoursOneToTwentyFour()
    {
        QFETCH(qint64, instant);
        QFETCH(QString, text);
        QCOMPARE(diagnosticDateText(instant), text);
        // The date takes ten characters and the space one, so the dash stands at index 11.
        QCOMPARE(text.at(11), QChar(0x2013));
    }

    void nowPlusCarriesThroughTheLocalCalendar_data()
    {
        QTest::addColumn<qint64>("now");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<qint64>("expected");
        // 23:55:30.999 plus ten minutes carries through hour, day, month and year, and the 999 ms
        // are dropped, not rounded up.
        QTest::newRow("new year") << localMs(2024, 12, 31, 23, 55, 30, 999) << 10 << 0 << localMs(2025, 1, 1, 0, 5, 30);
        QTest::newRow("drops milliseconds") << localMs(2024, 5, 1, 8, 0, 0, 700) << 5 << 0 << localMs(2024, 5, 1, 8, 5, 0);
        QTest::newRow("leap day") << localMs(2024, 2, 28, 23, 59, 59, 10) << 0 << 1 << localMs(2024, 2, 29, 0, 0, 0);
        QTest::newRow("seconds into next day") << localMs(2024, 6, 30, 23, 59, 55, 500) << 0 << 7
                                               << localMs(2024, 7, 1, 0, 0, 2);
        // Calendar fields, not elapsed time: 01:55 EDT + 10 min = 02:05 EST.
        QTest::newRow("autumn clock change") << localMs(2024, 11, 3, 1, 55, 0) << 10 << 0
                                             << localMs(2024, 11, 3, 2, 5, 0);
    }
    // At the autumn clock change ten elapsed minutes after 01:55 EDT would be 01:05 EST. The
    // expected 02:05 EST is 70 minutes away, which is what adding to the calendar fields gives.
    void nowPlusCarriesThroughTheLocalCalendar()
    {
        QFETCH(qint64, now);
        QFETCH(int, minutes);
        QFETCH(int, seconds);
        QFETCH(qint64, expected);
        pinClock(now);
        // A row gives either minutes or seconds, and this picks the function to match.
        if (seconds == 0)
            QCOMPARE(nowPlusMinutes(minutes), expected);
        else
            QCOMPARE(nowPlusSeconds(seconds), expected);
        // Takes its start as an argument and both units as seconds, 10 min as 600, and has to
        // agree with the functions that read the clock.
        QCOMPARE(plusSeconds(now, qint64(minutes) * 60 + seconds), expected);
    }

    void surveyStartedBeforeMidnightIsDueNextDay()
    {
        pinClock(localMs(2024, 12, 31, 23, 55, 30, 250));
        DiagnosticCapture log;
        setNewSurveyDate();

        const qint64 expected = localMs(2025, 1, 1, 0, 5, 30);
        QCOMPARE(store().intValue(PreferenceKeys::surveyAt, 0), std::optional<qint64>(expected));
        // The whole file is compared, so a second key or a number written as text would show.
        QCOMPARE(m_sandbox->readFile(), "{\"survey_at\":" + QByteArray::number(expected) + '}');
        QCOMPARE(log.lines, QStringList{QString::fromUtf8("######## survey new set utils : 2025-01-01 \u2013 24:05:30")});
    }

    // 09:58:10.900 plus five minutes is 10:03:10, again without the milliseconds.
    void followupIsDueInFiveMinutes()
    {
        pinClock(localMs(2024, 3, 5, 9, 58, 10, 900));
        DiagnosticCapture log;
        setCrucialSymptomsDate();

        QCOMPARE(store().intValue(PreferenceKeys::crucialSymptomsAt, 0),
                 std::optional<qint64>(localMs(2024, 3, 5, 10, 3, 10)));
        QCOMPARE(log.lines,
                 QStringList{QString::fromUtf8("######## followup new set utils : 2024-03-05 \u2013 10:03:10")});
    }

    void followupSetZeroWritesZeroNotNow()
    {
        pinClock(localMs(2024, 3, 5, 9, 58, 10));
        // A value other than zero is stored first, so the zero found later was written by the
        // call.
        PreferencesStore::instance().writeValue(PreferenceKeys::crucialSymptomsAt, qint64(123));
        DiagnosticCapture log;
        setCrucialSymptomsDate(true);

        // The default is -1 here, so a missing key cannot pass for a stored 0.
        QCOMPARE(store().intValue(PreferenceKeys::crucialSymptomsAt, -1), std::optional<qint64>(0));
        QCOMPARE(m_sandbox->readFile(), QByteArray("{\"crucial_symptoms_at\":0}"));
        QCOMPARE(log.lines, QStringList{"######## followup new set utils : 0"});
    }

    void protocolStartEndsFortyEightHoursLaterOnTheWholeSecond_data()
    {
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("end");
        QTest::newRow("10:15:30.700") << localMs(2024, 5, 6, 10, 15, 30, 700) << localMs(2024, 5, 8, 10, 15, 30);
        QTest::newRow("end of month") << localMs(2024, 4, 30, 23, 0, 0, 1) << localMs(2024, 5, 2, 23, 0, 0);
        // 48 hours of wear: across the spring change the wall clock shows
        // one hour more.
        QTest::newRow("spring clock change") << localMs(2024, 3, 9, 10, 15, 30, 700)
                                             << localMs(2024, 3, 11, 11, 15, 30);
    }
    // The end is 48 elapsed hours after the start, unlike nowPlusMinutes(), which adds to the
    // calendar fields; the row across the spring change tells the two apart.
    void protocolStartEndsFortyEightHoursLaterOnTheWholeSecond()
    {
        QFETCH(qint64, start);
        QFETCH(qint64, end);
        pinClock(start);
        DiagnosticCapture log;
        SetProtocolStart();

        QCOMPARE(store().intValue(PreferenceKeys::protocolTill, -1), std::optional<qint64>(end));
        QCOMPARE(m_sandbox->readFile(), "{\"protocol_till\":" + QByteArray::number(end) + '}');
        QVERIFY(log.lines.isEmpty());
        // The clock still stands at the start, so the end lies ahead.
        QVERIFY(isProtocolRunning());
    }

    void protocolLaterWritesZeroAndLogs()
    {
        PreferencesStore::instance().writeValue(PreferenceKeys::protocolTill, qint64(-1));
        DiagnosticCapture log;
        SetProtocolLater();

        QCOMPARE(store().intValue(PreferenceKeys::protocolTill, -1), std::optional<qint64>(0));
        QCOMPARE(log.lines, (QStringList{"setting 0", "set 0"}));
        QVERIFY(!isProtocolRunning());
    }

    void protocolRunsOnlyBeforeItsEnd_data()
    {
        QTest::addColumn<QByteArray>("fileValue");
        QTest::addColumn<bool>("running");
        // Has to be the instant pinned in the test below, since the rows are placed around it to
        // the millisecond.
        const qint64 now = localMs(2024, 5, 6, 10, 15, 30, 700);
        const auto number = [](qint64 v) { return QByteArray::number(v); };
        // An empty value stands for a file without the key; the test then writes {}.
        QTest::newRow("absent") << QByteArray() << false;
        QTest::newRow("-1") << number(-1) << false;
        QTest::newRow("0 (pending)") << number(0) << false;
        QTest::newRow("ended 1 ms ago") << number(now - 1) << false;
        // The end itself no longer counts as running; only a later one does, as the next row
        // shows.
        QTest::newRow("ends now") << number(now) << false;
        QTest::newRow("ends in 1 ms") << number(now + 1) << true;
        QTest::newRow("ends in 48 h") << number(now + 48LL * 3600 * 1000) << true;
        // A text where a number belongs counts as not running.
        QTest::newRow("text") << QByteArray("\"soon\"") << false;
    }
    void protocolRunsOnlyBeforeItsEnd()
    {
        QFETCH(QByteArray, fileValue);
        QFETCH(bool, running);
        pinClock(localMs(2024, 5, 6, 10, 15, 30, 700));
        // Written straight to the file, as one row needs a value of the wrong type.
        m_sandbox->writeFile(fileValue.isEmpty() ? QByteArray("{}")
                                                 : "{\"protocol_till\":" + fileValue + '}');
        QCOMPARE(isProtocolRunning(), running);
    }

private:
    static const PreferenceMap &store() { return PreferencesStore::instance().readAll(); }

    std::unique_ptr<StoreSandbox> m_sandbox;
};

QTEST_APPLESS_MAIN(TestScheduleFunctions)
#include "tst_schedule_functions.moc"
