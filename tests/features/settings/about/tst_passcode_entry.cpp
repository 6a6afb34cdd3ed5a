// The passcode screen's entry: what the keys do, when the code is handed
// over, the shake after a refusal and the end of entry after acceptance.
#include "features/settings/about/PasscodeScreenState.h"
#include "support/ScheduleTestSupport.h"

#include <QElapsedTimer>
#include <QMetaProperty>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using Entry = PasscodeScreenState;

namespace {

// Keys as typed: a digit, '<' backspace, 'c' clear.
void press(Entry &entry, const QString &keys)
{
    for (const QChar key : keys) {
        if (key == u'<')
            entry.backspace();
        else if (key == u'c')
            entry.clear();
        else
            entry.append(key.digitValue());
    }
}

// Six digits handed over, then the given verdict.
void enterAndJudge(Entry &entry, bool accepted)
{
    press(entry, QStringLiteral("111111"));
    QCOMPARE(entry.phase(), Entry::Checking);
    entry.verdict(accepted);
}

} // namespace

class PasscodeEntryTest : public QObject
{
    Q_OBJECT

    // The lock-out is read from the schedule store: an empty one here.
    std::unique_ptr<ScheduleTest::StoreSandbox> m_store;

private Q_SLOTS:
    void init() { m_store = std::make_unique<ScheduleTest::StoreSandbox>(); }
    void cleanup() { m_store.reset(); }

    void keys_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("entered");
        QTest::newRow("nothing") << "" << 0 << QStringList {};
        QTest::newRow("five digits: no code yet") << "24681" << 5 << QStringList {};
        QTest::newRow("six digits") << "246810" << 6 << QStringList { "246810" };
        QTest::newRow("backspace deletes the last digit") << "1234<5678" << 6 << QStringList { "123567" };
        QTest::newRow("backspace on nothing") << "<<1" << 1 << QStringList {};
        QTest::newRow("back to empty") << "12<<" << 0 << QStringList {};
        QTest::newRow("clear") << "123c456789" << 6 << QStringList { "456789" };
        QTest::newRow("keys after six wait for the verdict") << "0000001<c" << 6 << QStringList { "000000" };
    }
    void keys()
    {
        QFETCH(QString, keys);
        QFETCH(int, count);
        QFETCH(QStringList, entered);
        Entry entry;
        QSignalSpy enteredSpy(&entry, &Entry::entered);
        press(entry, keys);
        QCOMPARE(entry.count(), count);
        QStringList codes;
        for (const QList<QVariant> &arguments : enteredSpy)
            codes << arguments.at(0).toString();
        QCOMPARE(codes, entered);
        QCOMPARE(entry.phase(), entered.isEmpty() ? Entry::Typing : Entry::Checking);
    }

    // Digits outside 0-9 are no keys.
    void onlyDigitsCount()
    {
        Entry entry;
        entry.append(-1);
        entry.append(10);
        QCOMPARE(entry.count(), 0);
    }

    // The view learns how many digits there are, never which.
    void digitsStayInside()
    {
        Entry entry;
        press(entry, QStringLiteral("97531"));
        const QMetaObject *meta = entry.metaObject();
        for (int i = 0; i < meta->propertyCount(); ++i) {
            const QString value = meta->property(i).read(&entry).toString();
            QVERIFY2(!value.contains(QStringLiteral("97531")) && !value.contains(QStringLiteral("9753")),
                     meta->property(i).name());
        }
        QCOMPARE(entry.count(), 5);
    }

    // A refusal: the circles stay full and shake for 500 ms, keys do
    // nothing meanwhile; then the entry is empty for another try, as often
    // as needed.
    void refusalShakesThenClears()
    {
        Entry entry;
        QSignalSpy enteredSpy(&entry, &Entry::entered);
        for (int attempt = 0; attempt < 3; ++attempt) {
            QElapsedTimer sinceVerdict;
            sinceVerdict.start();
            enterAndJudge(entry, false);
            QCOMPARE(entry.phase(), Entry::Shaking);
            QVERIFY(entry.shaking());
            QCOMPARE(entry.count(), 6);
            press(entry, QStringLiteral("1<c"));
            QCOMPARE(entry.count(), 6);
            entry.verdict(true); // no code is waiting
            QCOMPARE(entry.phase(), Entry::Shaking);

            QTRY_COMPARE_WITH_TIMEOUT(entry.phase(), Entry::Typing, 30000);
            QVERIFY2(sinceVerdict.elapsed() >= Entry::shakeMs * 95 / 100,
                     qPrintable(QString::number(sinceVerdict.elapsed())));
            QVERIFY(!entry.shaking());
            QCOMPARE(entry.count(), 0);
        }
        QCOMPARE(enteredSpy.count(), 3);
        press(entry, QStringLiteral("12"));
        QCOMPARE(entry.count(), 2);
    }

    // Acceptance ends the entry: keys and later verdicts do nothing.
    void acceptanceEndsTheEntry()
    {
        Entry entry;
        QSignalSpy enteredSpy(&entry, &Entry::entered);
        enterAndJudge(entry, true);
        QCOMPARE(entry.phase(), Entry::Accepted);
        QCOMPARE(entry.count(), 6);
        press(entry, QStringLiteral("123456<c"));
        entry.verdict(false);
        QCOMPARE(entry.phase(), Entry::Accepted);
        QCOMPARE(entry.count(), 6);
        QCOMPARE(enteredSpy.count(), 1);
    }

    // A verdict with no code waiting is ignored.
    void strayVerdictIsIgnored()
    {
        Entry entry;
        press(entry, QStringLiteral("12"));
        entry.verdict(false);
        entry.verdict(true);
        QCOMPARE(entry.phase(), Entry::Typing);
        QCOMPARE(entry.count(), 2);
    }
};

QTEST_GUILESS_MAIN(PasscodeEntryTest)
#include "tst_passcode_entry.moc"
