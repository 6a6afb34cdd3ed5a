/*
 * Checks that Pair compares and hashes by the values of its two halves, alone, nested, as a QSet
 * key and inside a QVariant.
 */
#include "core/Pair.h"

#include <QSet>
#include <QString>
#include <QTest>
#include <QVariant>

using TextPair = Pair<QString, int>;

class TestPair : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void equality_data()
    {
        QTest::addColumn<TextPair>("left");
        QTest::addColumn<TextPair>("right");
        QTest::addColumn<bool>("equal");
        // The right-hand text is joined at run time, so the two strings do not share one buffer
        // and equality has to come from their contents.
        QTest::newRow("same values") << TextPair("Wifi", 3) << TextPair(QString("Wi") + "fi", 3) << true;
        QTest::newRow("first differs") << TextPair("Wifi", 3) << TextPair("Power", 3) << false;
        QTest::newRow("second differs") << TextPair("Wifi", 3) << TextPair("Wifi", 4) << false;
        QTest::newRow("both empty") << TextPair() << TextPair() << true;
    }
    void equality()
    {
        QFETCH(TextPair, left);
        QFETCH(TextPair, right);
        QFETCH(bool, equal);
        QCOMPARE(left == right, equal);
        QCOMPARE(left != right, !equal);
        // Equal pairs must hash alike or a QSet would miss them. Unequal pairs may collide, so
        // nothing is asked of their hashes.
        if (equal)
            QCOMPARE(qHash(left), qHash(right));
    }

    void hashesAsASetKey()
    {
        QSet<TextPair> set { TextPair("a", 1), TextPair("a", 1), TextPair("a", 2) };
        // Three entries go in, but the two ("a", 1) count as one.
        QCOMPARE(set.size(), 2);
        QVERIFY(set.contains(TextPair("a", 2)));
    }

    void nestedPairs()
    {
        using Entry = Pair<Pair<QString, QString>, QString>;
        QCOMPARE(Entry({ "icon", "Wifi" }, "page"), Entry({ "icon", "Wifi" }, "page"));
        QVERIFY(Entry({ "icon", "Wifi" }, "page") != Entry({ "icon", "Power" }, "page"));
    }

    void neverEqualToSomethingElse()
    {
        // The pair is compared with each of its own halves, which must not be enough for a match.
        const QVariant pair = QVariant::fromValue(TextPair("Wifi", 3));
        QVERIFY(pair != QVariant(QStringLiteral("Wifi")));
        QVERIFY(pair != QVariant(3));
        QVERIFY(pair == QVariant::fromValue(TextPair("Wifi", 3)));
    }
};

QTEST_APPLESS_MAIN(TestPair)
#include "tst_pair.moc"
