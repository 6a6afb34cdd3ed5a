// The WPA passphrase rule: what the password sheet lets through.
#include "services/networkmanager/WifiPassphrase.h"

#include "PassphraseTable.h"

#include <QtTest>

// Checks which passphrases the rule accepts and the hint text that goes with it, with no daemon or
// event loop involved. The two validity checks are data-driven: Qt Test runs each once per row of
// its `_data` slot, matching columns by name. Their rows start from shared tables, which the test
// against the real NetworkManager also uses, so a changed table entry affects both tests.
class WifiPassphraseTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void isValid_data()
    {
        QTest::addColumn<QString>("passphrase");
        QTest::addColumn<bool>("valid");
        for (const PassphraseCase &edge : passphraseEdgeCases())
            QTest::newRow(edge.name) << edge.passphrase << edge.accepted;

        QTest::newRow("8 letters") << QStringLiteral("abcdefgh") << true;
        QTest::newRow("spaces only") << QString(8, u' ') << true;
        QTest::newRow("tilde, the last printable") << QString(8, u'~') << true;
        QTest::newRow("63 hex digits") << QString(63, u'f') << true;
        QTest::newRow("64 upper-case hex digits") << QString(64, u'A') << true;
        QTest::newRow("65 hex digits") << QString(65, u'a') << false;
        // 63 + 1 = 64 characters: the right length for a hex key, but the space is no hex digit,
        // and 64 is too long for a plain passphrase.
        QTest::newRow("64 hex digits and a space") << QString(63, u'a') + u' ' << false;
        // QChar::isDigit() is true for U+FF10, so this row fails a rule that tests for Unicode
        // digits instead of ASCII ones.
        QTest::newRow("64 non-ASCII digits") << QString(64, QChar(0xff10)) << false; // full-width zero
        QTest::newRow("1 character") << QStringLiteral("x") << false;
        // NetworkManager counts bytes and takes these; 802.11i wants
        // printable ASCII, and so do we.
        QTest::newRow("non-ASCII letters") << QStringLiteral("gäste-wlan") << false;
        QTest::newRow("tab") << QStringLiteral("abc\tdefgh") << false;
        // The literal is split because a hex escape takes every hex digit after it: unsplit, "def"
        // would become part of \x7f.
        QTest::newRow("DEL") << QStringLiteral("abc\x7f" "defgh") << false;
        QTest::newRow("newline") << QStringLiteral("abcdefgh\n") << false;
        // The explicit size, 4 + 1 + 4 = 9, keeps the NUL and what follows; without it the string
        // would end at "abcd" and be refused merely as too short.
        QTest::newRow("NUL") << QString::fromUtf8("abcd\0efgh", 9) << false;
        QTest::newRow("emoji") << QStringLiteral("abcdefg📶") << false;
    }
    void isValid()
    {
        QFETCH(QString, passphrase);
        QFETCH(bool, valid);
        QCOMPARE(WifiPassphrase::isValid(passphrase), valid);
    }

    void requirementNamesBothForms()
    {
        QCOMPARE(WifiPassphrase::requirement(), QStringLiteral("8 to 63 characters, or 64 hexadecimal digits"));
        QCOMPARE(WifiPassphrase::requirementFor(QStringLiteral("wpa-psk")), WifiPassphrase::requirement());
        QCOMPARE(WifiPassphrase::requirementFor(QStringLiteral("sae")), QStringLiteral("At least one character"));
    }

    // WPA3 (SAE) takes what WPA2 refuses; only WPA2 gets WPA2's rule, and so
    // does a key management the shell does not know.
    void isValidFor_data()
    {
        QTest::addColumn<QString>("keyManagement");
        QTest::addColumn<QString>("passphrase");
        QTest::addColumn<bool>("valid");
        for (const PassphraseCase &edge : passphraseEdgeCases())
            QTest::newRow(qPrintable(QStringLiteral("wpa-psk, ") + QLatin1String(edge.name)))
                << "wpa-psk" << edge.passphrase << edge.accepted;
        for (const PassphraseCase &edge : saePassphraseCases())
            QTest::newRow(qPrintable(QStringLiteral("sae, ") + QLatin1String(edge.name)))
                << "sae" << edge.passphrase << edge.accepted;
        // Seven characters would pass as SAE but are one short for WPA2, so a refusal shows which
        // rule was applied.
        QTest::newRow("unknown, 7 characters") << "wpa-eap" << QStringLiteral("seven!7") << false;
        QTest::newRow("none given, 7 characters") << "" << QStringLiteral("seven!7") << false;
    }
    void isValidFor()
    {
        QFETCH(QString, keyManagement);
        QFETCH(QString, passphrase);
        QFETCH(bool, valid);
        QCOMPARE(WifiPassphrase::isValidFor(passphrase, keyManagement), valid);
    }
};

QTEST_APPLESS_MAIN(WifiPassphraseTest)
#include "tst_wifi_passphrase.moc"
