/*
 * Pins the rounding and unit choice of countdownText, a function of an end time and the current
 * time, both in milliseconds.
 */
#include "features/home/CountdownText.h"

#include <QtTest>

class TestCountdownText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void text_data()
    {
        QTest::addColumn<qint64>("leftMs");
        QTest::addColumn<QString>("text");
        constexpr qint64 s = 1000;
        constexpr qint64 m = 60 * s;
        constexpr qint64 h = 60 * m;
        // Hours and minutes show the whole units plus one: 48 h gives 49h, while 700 ms less holds
        // 47 whole hours and gives 48h.
        QTest::newRow("exactly 48 h") << 48 * h << "49h";
        QTest::newRow("started at .700") << 48 * h - 700 << "48h";
        QTest::newRow("47h59m59s") << 47 * h + 59 * m + 59 * s << "48h";
        QTest::newRow("24h30m") << 24 * h + 30 * m << "25h";
        QTest::newRow("exactly one day") << 24 * h << "25h";
        QTest::newRow("23h59m59s") << 23 * h + 59 * m + 59 * s << "24h";
        QTest::newRow("exactly one hour") << h << "2h";
        QTest::newRow("59m59s") << 59 * m + 59 * s << "60m";
        QTest::newRow("4m30s") << 4 * m + 30 * s << "5m";
        QTest::newRow("exactly one minute") << m << "2m";
        // Below a minute nothing is added and fractions are dropped, so 59.9 s is 59s; from zero
        // down the text stays 0s.
        QTest::newRow("59s") << 59 * s << "59s";
        QTest::newRow("59.9s") << 59 * s + 900 << "59s";
        QTest::newRow("1s") << s << "1s";
        QTest::newRow("0.999s") << s - 1 << "0s";
        QTest::newRow("at the end") << qint64(0) << "0s";
        QTest::newRow("1 ms after the end") << qint64(-1) << "0s";
        QTest::newRow("an hour after the end") << -h << "0s";
    }
    void text()
    {
        QFETCH(qint64, leftMs);
        QFETCH(QString, text);
        const qint64 now = 1715004930700; // any instant: only the difference counts
        QCOMPARE(countdownText(now + leftMs, now), text);
    }
};

// No application object is needed, because the function is handed both times and no event loop
// runs.
QTEST_APPLESS_MAIN(TestCountdownText)
#include "tst_countdown_text.moc"
