// The passcode lock-out: how long each wrong code in a row locks the
// keypad, the reset by a right code, a lock that outlives the process, a
// wall clock set back, and the screen's countdown, on the settable clock.
#include "core/Clock.h"
#include "core/PreferencesStore.h"
#include "features/settings/about/PasscodeLockout.h"
#include "features/settings/about/PasscodeScreenState.h"
#include "schedule/PreferenceKeys.h"
#include "support/ScheduleTestSupport.h"

#include <QJsonValue>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <optional>

using Lockout = PasscodeLockout;
using Entry = PasscodeScreenState;
using namespace ScheduleTest;

namespace {

const qint64 start = localMs(2026, 3, 14, 9, 26, 53);

void recordFailures(int n)
{
    for (int i = 0; i < n; ++i)
        Lockout::recordFailure();
}

QStringList countLines(int from, int to)
{
    QStringList lines;
    for (int n = from; n <= to; ++n)
        lines << QStringLiteral("wrong access code, %1 in a row").arg(n);
    return lines;
}

// A code typed on the screen and refused as the page would: counted, then
// the verdict.
void typeWrongCode(Entry &entry)
{
    QSignalSpy entered(&entry, &Entry::entered);
    for (int i = 0; i < Entry::codeLength; ++i)
        entry.append(7);
    QCOMPARE(entered.count(), 1);
    Lockout::recordFailure();
    entry.verdict(false);
    QCOMPARE(entry.phase(), Entry::Shaking);
}

} // namespace

class PasscodeLockoutTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<StoreSandbox> m_store;
    std::unique_ptr<DiagnosticCapture> m_log;

    void advance(qint64 ms) { pinClock(Clock::instance().nowMs() + ms); }

private Q_SLOTS:
    void initTestCase() { pinTimeZone(); }

    void init()
    {
        m_store = std::make_unique<StoreSandbox>();
        m_log = std::make_unique<DiagnosticCapture>();
        pinClock(start);
    }

    void cleanup()
    {
        m_log.reset();
        m_store.reset();
        Clock::instance().useSystemTime();
    }

    // Four wrong codes are free; the fifth locks for 30 s, each further one
    // doubles that, up to 15 minutes. Every wrong code is logged with its
    // place in the row.
    void lockAfterEachWrongCode_data()
    {
        QTest::addColumn<int>("wrongCodes");
        QTest::addColumn<int>("lockSeconds");
        QTest::newRow("1") << 1 << 0;
        QTest::newRow("4") << 4 << 0;
        QTest::newRow("5") << 5 << 30;
        QTest::newRow("6") << 6 << 60;
        QTest::newRow("7") << 7 << 120;
        QTest::newRow("8") << 8 << 240;
        QTest::newRow("9") << 9 << 480;
        QTest::newRow("10: capped") << 10 << 900;
        QTest::newRow("11") << 11 << 900;
        QTest::newRow("40") << 40 << 900;
    }
    void lockAfterEachWrongCode()
    {
        QFETCH(int, wrongCodes);
        QFETCH(int, lockSeconds);
        recordFailures(wrongCodes);
        QCOMPARE(Lockout::failures(), qint64(wrongCodes));
        QCOMPARE(Lockout::lockMs(wrongCodes), lockSeconds * 1000LL);
        QCOMPARE(Lockout::remainingMs(), lockSeconds * 1000LL);
        QCOMPARE(Lockout::isLocked(), lockSeconds > 0);
        QCOMPARE(m_log->lines, countLines(1, wrongCodes));

        // Over one millisecond before its end, done at it.
        if (lockSeconds > 0) {
            advance(lockSeconds * 1000LL - 1);
            QCOMPARE(Lockout::remainingMs(), 1LL);
        }
        advance(1);
        QCOMPARE(Lockout::remainingMs(), 0LL);
        QVERIFY(!Lockout::isLocked());
    }

    // The right code clears count and lock: the next lock takes five wrong
    // codes again, and starts at 30 s again.
    void rightCodeResets()
    {
        recordFailures(7);
        QVERIFY(Lockout::isLocked());
        Lockout::recordSuccess();
        QCOMPARE(Lockout::failures(), 0LL);
        QCOMPARE(Lockout::remainingMs(), 0LL);
        const auto &map = PreferencesStore::instance().readAll();
        QCOMPARE(map.intValue(PreferenceKeys::passcodeFailures, -1), std::optional<qint64>(0));
        QCOMPARE(map.intValue(PreferenceKeys::passcodeLockedUntil, -1), std::optional<qint64>(0));

        m_log->lines.clear();
        recordFailures(4);
        QVERIFY(!Lockout::isLocked());
        Lockout::recordFailure();
        QCOMPARE(Lockout::remainingMs(), 30000LL);
        QCOMPARE(m_log->lines, countLines(1, 5));
    }

    // A right code with nothing to clear writes nothing.
    void rightCodeAloneWritesNothing()
    {
        Lockout::recordSuccess();
        QVERIFY(!QFile::exists(m_store->filePath()));
        QVERIFY(m_log->lines.isEmpty());
    }

    // Count and lock are in the schedule's file: a shell started again (the
    // store loaded afresh) is still locked for the time left, and its
    // passcode screen opens locked.
    void restartKeepsTheLock()
    {
        recordFailures(6);
        advance(10000);
        const QByteArray file = m_store->readFile();
        QVERIFY2(file.contains("\"passcode_failures\":6"), file.constData());
        QVERIFY2(file.contains("\"passcode_locked_until\":" + QByteArray::number(start + 60000)), file.constData());

        PreferencesStore::instance().unloadForTests();
        QCOMPARE(Lockout::failures(), 6LL);
        QCOMPARE(Lockout::remainingMs(), 50000LL);
        Entry entry;
        QCOMPARE(entry.phase(), Entry::Locked);
        QCOMPARE(entry.lockText(), QStringLiteral("Try again in 50 s"));

        // The seventh wrong code after the restart: 120 s.
        advance(50000);
        Lockout::recordFailure();
        QCOMPARE(Lockout::remainingMs(), 120000LL);
        QCOMPARE(m_log->lines.last(), QStringLiteral("wrong access code, 7 in a row"));
    }

    // A wall clock set back never lengthens the lock beyond the count's own
    // duration: it then runs that long from the new time and ends.
    void clockSetBack_data()
    {
        QTest::addColumn<int>("wrongCodes");
        QTest::addColumn<qint64>("backMs");
        QTest::addColumn<qint64>("remainingMs");
        QTest::newRow("5, back 1 h") << 5 << 3600000LL << 30000LL;
        QTest::newRow("5, back 10 s") << 5 << 10000LL << 30000LL;
        QTest::newRow("10, back 1 year") << 10 << 365LL * 24 * 3600000 << 900000LL;
        QTest::newRow("10, back 5 min") << 10 << 300000LL << 900000LL;
    }
    void clockSetBack()
    {
        QFETCH(int, wrongCodes);
        QFETCH(qint64, backMs);
        QFETCH(qint64, remainingMs);
        recordFailures(wrongCodes);
        advance(-backMs);
        QCOMPARE(Lockout::remainingMs(), remainingMs);
        advance(remainingMs - 1000);
        QCOMPARE(Lockout::remainingMs(), 1000LL);
        // Also after a restart.
        PreferencesStore::instance().unloadForTests();
        QCOMPARE(Lockout::remainingMs(), 1000LL);
        advance(1000);
        QVERIFY(!Lockout::isLocked());
    }

    // Values that cannot be read never open the keypad early: an unreadable
    // lock instant locks for the count's full time from now, an unreadable
    // count counts as the free attempts used up.
    void unreadableValues()
    {
        recordFailures(6);
        PreferencesStore::instance().writeValue(PreferenceKeys::passcodeLockedUntil, QStringLiteral("soon"));
        QCOMPARE(Lockout::remainingMs(), 60000LL);

        PreferencesStore::instance().writeValue(PreferenceKeys::passcodeFailures, QStringLiteral("many"));
        QCOMPARE(Lockout::failures(), qint64(Lockout::freeAttempts));
        m_log->lines.clear();
        Lockout::recordFailure();
        QCOMPARE(Lockout::remainingMs(), 60000LL);
        QCOMPARE(m_log->lines, countLines(6, 6));
    }

    // On the screen: four refusals clear the entry for another try; the
    // fifth locks the keypad with the time left, counted down by the clock,
    // and the keypad comes back when it ends.
    void screenCountsDown()
    {
        Entry entry;
        QCOMPARE(entry.phase(), Entry::Typing);
        QCOMPARE(entry.lockText(), QString());
        for (int i = 0; i < 4; ++i) {
            typeWrongCode(entry);
            QTRY_COMPARE_WITH_TIMEOUT(entry.phase(), Entry::Typing, 30000);
            QCOMPARE(entry.lockText(), QString());
        }
        QSignalSpy lockText(&entry, &Entry::lockTextChanged);
        typeWrongCode(entry);
        QCOMPARE(entry.lockText(), QString()); // not over the shake
        QTRY_COMPARE_WITH_TIMEOUT(entry.phase(), Entry::Locked, 30000);
        QVERIFY(entry.locked());
        QCOMPARE(entry.lockText(), QStringLiteral("Try again in 30 s"));
        QCOMPARE(entry.count(), 0);

        // No key does anything while locked.
        QSignalSpy entered(&entry, &Entry::entered);
        for (int i = 0; i < Entry::codeLength; ++i)
            entry.append(1);
        entry.backspace();
        entry.clear();
        QCOMPARE(entered.count(), 0);
        QCOMPARE(entry.phase(), Entry::Locked);

        // Whole seconds, rounded up.
        advance(500);
        QCOMPARE(entry.lockText(), QStringLiteral("Try again in 30 s"));
        advance(500);
        QCOMPARE(entry.lockText(), QStringLiteral("Try again in 29 s"));
        advance(28000);
        QCOMPARE(entry.lockText(), QStringLiteral("Try again in 1 s"));
        advance(999);
        QCOMPARE(entry.lockText(), QStringLiteral("Try again in 1 s"));
        QCOMPARE(entry.phase(), Entry::Locked);
        advance(1);
        QCOMPARE(entry.phase(), Entry::Typing);
        QCOMPARE(entry.lockText(), QString());
        QCOMPARE(entry.count(), 0);
        QVERIFY(lockText.count() >= 4);

        // The sixth wrong code: 60 s.
        typeWrongCode(entry);
        QTRY_COMPARE_WITH_TIMEOUT(entry.phase(), Entry::Locked, 30000);
        QCOMPARE(entry.lockText(), QStringLiteral("Try again in 60 s"));
    }

    // With the system clock, the screen's own timer counts down.
    void screenCountsDownInRealTime()
    {
        Clock::instance().useSystemTime();
        recordFailures(4);
        // The 5th code's lock with 3 s of it left.
        Lockout::recordFailure();
        PreferencesStore::instance().writeValue(PreferenceKeys::passcodeLockedUntil,
                                                Clock::instance().nowMs() + 3000);
        Entry entry;
        QVERIFY(entry.locked());
        QTRY_COMPARE_WITH_TIMEOUT(entry.lockText(), QStringLiteral("Try again in 1 s"), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(entry.phase(), Entry::Typing, 30000);
        QCOMPARE(entry.lockText(), QString());
    }
};

QTEST_GUILESS_MAIN(PasscodeLockoutTest)
#include "tst_passcode_lockout.moc"
