/*
 * Checks how OutsideText prepares text from elsewhere for display and how it shortens it. The
 * tables give shown() an input and the exact output: direction controls vanish, other control
 * characters become a visible box, long text is cut, and the result is wrapped in an isolate. A
 * second table tests cut() by itself, and the last test runs shown() over a whole range of single
 * characters. The small helpers at the top build the inputs and expected outputs.
 */
#include "core/OutsideText.h"

#include <QString>
#include <QTest>

namespace {

// U+2068 opens an isolate whose direction follows its first strong character, and U+2069 closes
// it. U+FFFD is the replacement character that stands in for a control.
const QString fsi = QString(QChar(0x2068));
const QString pdi = QString(QChar(0x2069));
const QString box = QString(QChar(0xFFFD));

QString isolated(const QString &text)
{
    return fsi + text + pdi;
}

// Builds text from raw UTF-16 units, so a row can hold a NUL or half of a surrogate pair, which an
// ordinary literal cannot carry well.
QString units(std::initializer_list<char16_t> codes)
{
    QString text;
    for (char16_t c : codes)
        text.append(QChar(c));
    return text;
}

} // namespace

class TestOutsideText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void shown_data()
    {
        QTest::addColumn<QString>("outside");
        QTest::addColumn<QString>("expected");

        // Empty input gets no isolate marks, so a caller can still test the result for emptiness.
        QTest::newRow("empty stays empty") << QString() << QString();
        QTest::newRow("plain name") << QStringLiteral("Orvek-Guest") << isolated(QStringLiteral("Orvek-Guest"));
        // Direction controls are dropped without a box, unlike the line breaks and other controls
        // further down.
        QTest::newRow("right-to-left override posing as another network")
            << QChar(0x202E) + QStringLiteral("emoHkevrO") << isolated(QStringLiteral("emoHkevrO"));
        QTest::newRow("override with its pop around a file name")
            << QChar(0x202E) + QStringLiteral("gnp.exe") + QChar(0x202C) << isolated(QStringLiteral("gnp.exe"));
        QTest::newRow("embeddings and the left-to-right override")
            << units({ 0x202A, 'a', 0x202B, 'b', 0x202D, 'c', 0x202C }) << isolated(QStringLiteral("abc"));
        // The input's own U+2069 has to go as well, or it would close the wrapping isolate early
        // and let the rest of the text out.
        QTest::newRow("isolates of its own")
            << units({ 0x2066, 'a', 0x2067, 'b', 0x2068, 'c', 0x2069 }) << isolated(QStringLiteral("abc"));
        QTest::newRow("direction marks")
            << units({ 0x200E, 'a', 0x200F, 'b', 0x061C, 'c' }) << isolated(QStringLiteral("abc"));
        QTest::newRow("line feed and carriage return")
            << QStringLiteral("Home\nNet\r") << isolated(QStringLiteral("Home") + box + QStringLiteral("Net") + box);
        QTest::newRow("escape, bell and NUL")
            << units({ 'a', 0x1B, 0x07, 0x00, 'b' }) << isolated(QStringLiteral("a") + box + box + box + QStringLiteral("b"));
        QTest::newRow("tab") << QStringLiteral("a\tb") << isolated(QStringLiteral("a") + box + QStringLiteral("b"));
        // The four units from 0x7F to 0x9F give four boxes: each control is replaced by itself,
        // not as a run.
        QTest::newRow("DEL and C1 controls")
            << units({ 'a', 0x7F, 0x85, 0x9B, 0x9F, 'b' }) << isolated(QStringLiteral("a") + box + box + box + box + QStringLiteral("b"));
        QTest::newRow("line and paragraph separators")
            << units({ 'a', 0x2028, 'b', 0x2029, 'c' }) << isolated(QStringLiteral("a") + box + QStringLiteral("b") + box + QStringLiteral("c"));
        // 0xD83D is the first half of a pair, and 'b' cannot complete it, so it becomes a box. The
        // emoji row below has both halves and is kept.
        QTest::newRow("a lone surrogate") << units({ 'a', 0xD83D, 'b' }) << isolated(QStringLiteral("a") + box + QStringLiteral("b"));
        QTest::newRow("Hebrew comes through whole")
            << QStringLiteral("רשת הבית 2") << isolated(QStringLiteral("רשת הבית 2"));
        QTest::newRow("Arabic comes through whole")
            << QStringLiteral("شبكة المنزل") << isolated(QStringLiteral("شبكة المنزل"));
        QTest::newRow("accents and an emoji (a surrogate pair)")
            << QStringLiteral("Café-Gäste 📶") << isolated(QStringLiteral("Café-Gäste 📶"));
        QTest::newRow("the longest name whole")
            << QString(OutsideText::maxLength, QLatin1Char('n')) << isolated(QString(OutsideText::maxLength, QLatin1Char('n')));
        // The ellipsis comes on top of the limit: maxLength letters, then U+2026. The isolate
        // marks are not counted either.
        QTest::newRow("longer: cut, with an ellipsis")
            << QString(OutsideText::maxLength + 1, QLatin1Char('n'))
            << isolated(QString(OutsideText::maxLength, QLatin1Char('n')) + QChar(0x2026));
        // The first emoji takes units maxLength and maxLength + 1, so a cut at the limit would
        // split it. It is dropped whole, which leaves maxLength - 1 letters and the ellipsis.
        QTest::newRow("cut before an emoji that would be split")
            << QString(OutsideText::maxLength - 1, QLatin1Char('n')) + QStringLiteral("📶📶")
            << isolated(QString(OutsideText::maxLength - 1, QLatin1Char('n')) + QChar(0x2026));
    }
    void shown()
    {
        QFETCH(QString, outside);
        QFETCH(QString, expected);
        QCOMPARE(OutsideText::shown(outside), expected);
    }

    void cut_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("max");
        QTest::addColumn<QString>("expected");
        QTest::newRow("shorter") << QStringLiteral("abc") << 4 << QStringLiteral("abc");
        QTest::newRow("exactly") << QStringLiteral("abcd") << 4 << QStringLiteral("abcd");
        QTest::newRow("longer") << QStringLiteral("abcde") << 4 << QStringLiteral("abcd");
        // The emoji is two units, so this text has five. A cut after four would keep half the
        // pair, so the result is three units long, shorter than the limit.
        QTest::newRow("pair across the end goes whole") << QStringLiteral("abc📶") << 4 << QStringLiteral("abc");
        // Here the pair fills units three and four, so the cut falls right behind it and only 'c'
        // is lost.
        QTest::newRow("pair before the end stays") << QStringLiteral("ab📶c") << 4 << QStringLiteral("ab📶");
        QTest::newRow("nothing") << QStringLiteral("abc") << 0 << QString();
    }
    void cut()
    {
        QFETCH(QString, text);
        QFETCH(int, max);
        QFETCH(QString, expected);
        QCOMPARE(OutsideText::cut(text, max), expected);
    }

    // Whatever one character comes in, nothing that moves or breaks the
    // text goes out between the isolate's two ends.
    void nothingHostileLeft()
    {
        // The range takes in each control and direction mark tested below, and ends well before
        // the surrogates, so the cast to one UTF-16 unit loses nothing.
        for (char32_t c = 0; c < 0x3000; ++c) {
            const QString out = OutsideText::shown(QStringLiteral("a") + QChar(char16_t(c)) + QStringLiteral("b"));
            QVERIFY(out.startsWith(fsi) && out.endsWith(pdi));
            // The first and last characters are the isolate marks, which are direction characters
            // themselves and would fail the check.
            for (QChar shownChar : QStringView(out).mid(1, out.size() - 2)) {
                const char16_t u = shownChar.unicode();
                const bool control = u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029;
                const bool direction = (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || u == 0x200E
                    || u == 0x200F || u == 0x061C;
                // On failure the message is the input character's code in hexadecimal.
                QVERIFY2(!control && !direction, qPrintable(QString::number(uint(c), 16)));
            }
        }
    }
};

QTEST_APPLESS_MAIN(TestOutsideText)
#include "tst_outside_text.moc"
