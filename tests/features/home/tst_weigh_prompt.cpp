// The home screen's Weigh In task: the tap asks for the prompt, "Continue"
// snoozes the task for ten minutes in the store and lights it again at the
// due instant, also after a restart.
#include "core/Clock.h"
#include "core/Diagnostics.h"
#include "core/PreferencesStore.h"
#include "features/home/HomeScreenState.h"
#include "schedule/PreferenceKeys.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <ctime>

namespace {

// Serves both as the index into buttonModels() and as the argument of activate(). The first test
// checks the title at this index, so a changed button order shows up there.
constexpr int weighInButton = 1;

void setTimeZone(const char *zone)
{
    // Changing the variable is not enough by itself: tzset() makes the C library take up the new
    // zone.
    qputenv("TZ", zone);
    tzset();
}

qint64 localMs(const QString &text)
{
    // The texts carry no offset and are read as local time, so the result depends on the zone set
    // in initTestCase().
    return QDateTime::fromString(text, Qt::ISODateWithMs).toMSecsSinceEpoch();
}

qint64 storedDueAt()
{
    // An empty optional becomes -2, which keeps it apart from the -1 passed to intValue(); neither
    // can equal a due instant.
    return PreferencesStore::instance().readAll().intValue(PreferenceKeys::measureWeightAt, -1).value_or(-2);
}

} // namespace

// The store and the clock are single objects for the whole process, so what one test leaves in
// them would reach the next. init() therefore resets both before every test and data row.
class WeighPromptTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dataHome;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dataHome.isValid());
        // Has to be set before the store is first used, so that its file ends up in the temporary
        // directory.
        qputenv("XDG_DATA_HOME", m_dataHome.path().toUtf8());
        setDiagnosticSink([](const QString &) { });
        setTimeZone("America/New_York");
    }

    void init()
    {
        // The file goes first and the loaded values second. Deleting the file alone would leave
        // the old values in memory, and the next test would still see them.
        QDir(m_dataHome.path()).removeRecursively();
        PreferencesStore::instance().unloadForTests();
        Clock::instance().useSystemTime();
    }

    void cleanupTestCase()
    {
        setDiagnosticSink({});
        Clock::instance().useSystemTime();
    }

    // A tap on the lit task only asks for the prompt; a dark one does nothing.
    void tapAsksForPrompt()
    {
        // A due instant one minute in the past makes the task lit as soon as HomeScreenState is
        // built.
        const qint64 past = Clock::instance().nowMs() - 60 * 1000;
        PreferencesStore::instance().writeValue(PreferenceKeys::measureWeightAt, past);
        HomeScreenState home;
        QVERIFY(home.flags()->isWeighDue());
        QCOMPARE(home.buttonModels().at(weighInButton).title, "Weigh In");
        QSignalSpy prompt(&home, &HomeScreenState::weighPromptRequested);

        // Asking for the prompt must change nothing else: the task stays lit, the stored instant
        // stays and no snooze is armed, which weighDueAt() shows as 0.
        home.activate(weighInButton);
        QCOMPARE(prompt.count(), 1);
        QVERIFY(home.flags()->isWeighDue());
        QCOMPARE(storedDueAt(), past);
        QCOMPARE(home.weighDueAt(), 0);

        home.flags()->setWeighDue(false);
        home.activate(weighInButton);
        QCOMPARE(prompt.count(), 1);
    }

    void continueSnoozesTenMinutes_data()
    {
        QTest::addColumn<QString>("now");
        QTest::addColumn<QString>("due");
        // Ten minutes after 23:55:30.700 is 00:05:30.700 on the next day; the expected value ends
        // in .000 because the milliseconds are dropped.
        QTest::newRow("into the next day") << "2024-03-14T23:55:30.700" << "2024-03-15T00:05:30.000";
        QTest::newRow("into the next year") << "2024-12-31T23:55:30.700" << "2025-01-01T00:05:30.000";
        QTest::newRow("into a leap day") << "2024-02-28T23:59:59.999" << "2024-02-29T00:09:59.000";
        QTest::newRow("within the hour") << "2024-06-01T08:00:00.000" << "2024-06-01T08:10:00.000";
    }

    void continueSnoozesTenMinutes()
    {
        QFETCH(QString, now);
        QFETCH(QString, due);
        Clock::instance().setFixed(QDateTime::fromString(now, Qt::ISODateWithMs));
        // One second before the fixed time, so the task is lit and "Continue" has something to
        // turn off.
        PreferencesStore::instance().writeValue(PreferenceKeys::measureWeightAt, Clock::instance().nowMs() - 1000);
        HomeScreenState home;
        QVERIFY(home.flags()->isWeighDue());

        const qint64 dueMs = localMs(due);
        home.continueWeigh();
        QCOMPARE(storedDueAt(), dueMs);
        QVERIFY(!home.flags()->isWeighDue());
        QVERIFY(!home.buttonModels().at(weighInButton).isActive);
        QCOMPARE(home.weighDueAt(), dueMs);

        // Written to the file as a whole number of milliseconds.
        QFile file(PreferencesStore::filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject saved = QJsonDocument::fromJson(file.readAll()).object();
        // The type is checked as well as the value, since a number stored as a double or a string
        // would not come back as LongLong.
        QCOMPARE(saved.value(PreferenceKeys::measureWeightAt).toVariant().typeId(), QMetaType::LongLong);
        QCOMPARE(saved.value(PreferenceKeys::measureWeightAt).toInteger(), dueMs);

        // Dark until the instant, lit at it.
        QSignalSpy changed(home.flags(), &HomeFlags::changed);
        Clock::instance().setFixed(QDateTime::fromMSecsSinceEpoch(dueMs - 1));
        // wait() runs the event loop for up to 300 ms and returns false if no signal came, so a
        // timer firing a millisecond early would be caught.
        QVERIFY(!changed.wait(300));
        QVERIFY(!home.flags()->isWeighDue());
        Clock::instance().setFixed(QDateTime::fromMSecsSinceEpoch(dueMs));
        QTRY_VERIFY(home.flags()->isWeighDue());
        QVERIFY(home.buttonModels().at(weighInButton).isActive);
        QCOMPARE(home.weighDueAt(), 0);
    }

    // A second "Continue" replaces the first snooze: one firing, at the later
    // instant.
    void secondContinueRearms()
    {
        const qint64 start = localMs("2024-05-10T10:00:00.000");
        Clock::instance().setFixed(QDateTime::fromMSecsSinceEpoch(start));
        HomeScreenState home;
        home.continueWeigh();
        const qint64 firstDue = storedDueAt();
        QCOMPARE(firstDue, start + 10 * 60 * 1000);

        Clock::instance().setFixed(QDateTime::fromMSecsSinceEpoch(start + 60 * 1000));
        home.continueWeigh();
        const qint64 secondDue = storedDueAt();
        // The second "Continue" comes one minute after the first, and its ten minutes count from
        // there: 11 minutes after start.
        QCOMPARE(secondDue, start + 11 * 60 * 1000);

        int lit = 0;
        // HomeFlags::changed does not say what changed, so the handler counts only the signals
        // that find the task lit.
        connect(home.flags(), &HomeFlags::changed, this, [&] {
            if (home.flags()->isWeighDue())
                ++lit;
        });
        QSignalSpy changed(home.flags(), &HomeFlags::changed);
        // The clock now stands where the first snooze would have ended. A timer left over from it
        // would light the task here.
        Clock::instance().setFixed(QDateTime::fromMSecsSinceEpoch(firstDue));
        QVERIFY(!changed.wait(300));
        QCOMPARE(lit, 0);

        Clock::instance().setFixed(QDateTime::fromMSecsSinceEpoch(secondDue));
        QTRY_COMPARE(lit, 1);
        // The user finishes weighing; nothing lights the task again.
        home.flags()->setWeighDue(false);
        Clock::instance().setFixed(QDateTime::fromMSecsSinceEpoch(secondDue + 60 * 60 * 1000));
        // wait() looks for a new signal, so those the spy has already recorded do not matter.
        QVERIFY(!changed.wait(300));
        QCOMPARE(lit, 1);
        QVERIFY(!home.flags()->isWeighDue());
    }

    // After a restart the stored snooze is honoured by the ten-second poll.
    void restartHonoursSnooze()
    {
        const qint64 start = localMs("2024-05-10T10:00:00.000");
        Clock::instance().setFixed(QDateTime::fromMSecsSinceEpoch(start));
        // Declared outside the block because the first HomeScreenState is destroyed at its end,
        // along with its armed snooze. Only the store carries the instant over to the next one.
        qint64 due = 0;
        {
            HomeScreenState before;
            before.continueWeigh();
            due = before.weighDueAt();
        }
        PreferencesStore::instance().unloadForTests(); // read the file again

        Clock::instance().setFixed(QDateTime::fromMSecsSinceEpoch(start + 5 * 60 * 1000));
        HomeScreenState home;
        QVERIFY(!home.flags()->isWeighDue());
        QCOMPARE(home.weighDueAt(), 0); // nothing armed: the poll does it

        Clock::instance().setFixed(QDateTime::fromMSecsSinceEpoch(due));
        // The usual five-second limit of QTRY_VERIFY could run out before the ten-second poll
        // comes round, so 30 seconds are allowed.
        QTRY_VERIFY_WITH_TIMEOUT(home.flags()->isWeighDue(), 30000);
    }
};

QTEST_GUILESS_MAIN(WeighPromptTest)
#include "tst_weigh_prompt.moc"
