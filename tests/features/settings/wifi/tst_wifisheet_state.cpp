/*
 * Drives the password sheet's state object without any QML page and checks which actions it runs.
 * Script functions in one shared QJSEngine append an entry to the global array calls whenever the
 * state runs them. A test puts a new state on the stack, gives it these functions through
 * attach(), plays the user with submit(), confirm(), beginClose() and finishClose(), then compares
 * calls() with the expected entries. Because the engine outlives the states, attach() has to come
 * before the steps whose entries are compared.
 */
#include "features/settings/wifi/WifiPassBottomSheetState.h"

#include <QJSEngine>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

// The sheet's state with real script actions that record their calls.
class WifiPassBottomSheetStateTest : public QObject
{
    Q_OBJECT

    QJSEngine m_engine;

    // Evaluates the bare name calls, so it reads the engine's global array. Without a new attach()
    // it would return what an earlier test function left there.
    QStringList calls() { return m_engine.evaluate(QStringLiteral("calls")).toVariant().toStringList(); }

    void attach(WifiPassBottomSheetState &state)
    {
        // Replaces the array left by the previous test or row. The functions below look calls up
        // by name when they run, so they push into the new one.
        m_engine.evaluate(QStringLiteral("var calls = []"));
        // Records the number of arguments, so an expected close:0 also checks that the close
        // action gets none. The outer parentheses make the script an expression, whose value is
        // the function itself.
        state.setCloseAction(m_engine.evaluate(QStringLiteral("(function () { calls.push('close:' + arguments.length) })")));
        // Reads name from its second argument, so an entry ending in :sheet shows that the object
        // given to submit() reached the action.
        state.setSubmitAction(m_engine.evaluate(
            QStringLiteral("(function (text, sheet) { calls.push('submit:' + text + ':' + sheet.name) })")));
    }

    QJSValue sheet()
    {
        QJSValue value = m_engine.newObject();
        value.setProperty(QStringLiteral("name"), QStringLiteral("sheet"));
        return value;
    }

private Q_SLOTS:
    void startsMaskedAndNotSubmitted()
    {
        WifiPassBottomSheetState state;
        QVERIFY(!state.passwordVisible());
        QVERIFY(!state.submitted());
        QVERIFY(!state.reEnterPassword());
        QVERIFY(!state.closing());
        QCOMPARE(state.eyeGlyph(), QString(QChar(0xE8F5)));
    }

    void eyeTogglesMaskAndCopy()
    {
        WifiPassBottomSheetState state;
        QSignalSpy spy(&state, &WifiPassBottomSheetState::passwordVisibleChanged);
        state.togglePasswordVisible();
        QVERIFY(state.passwordVisible());
        // Read by name through the meta-object. A missing property would convert to false, so this
        // check for true is the one that shows it exists.
        QVERIFY(state.property("copyAllowed").toBool());
        QCOMPARE(state.eyeGlyph(), QString(QChar(0xE8F4)));
        state.togglePasswordVisible();
        QVERIFY(!state.passwordVisible());
        QVERIFY(!state.property("copyAllowed").toBool());
        QCOMPARE(state.eyeGlyph(), QString(QChar(0xE8F5)));
        QCOMPARE(spy.count(), 2);
    }

    // How the sheet goes away, and what runs: the close action once unless
    // Connect came first.
    void closing_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("closeSignals");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("closed") << QStringList{} << 1 << QStringList{QStringLiteral("close:0")};
        QTest::newRow("closed twice") << QStringList{} << 2 << QStringList{QStringLiteral("close:0")};
        // The spaces at both ends must reach the action, as they are part of a passphrase: nothing
        // is trimmed.
        QTest::newRow("text kept as is") << QStringList{QStringLiteral(" p@ss word ")} << 1
                                         << QStringList{QStringLiteral("submit: p@ss word :sheet")};
        // Both texts have 8 characters, the shortest accepted length. The action runs for each,
        // but submitted changes only once, so the spy still counts 1.
        QTest::newRow("Connect twice") << QStringList{QStringLiteral("aaaaaaaa"), QStringLiteral("bbbbbbbb")} << 1
                                       << QStringList{QStringLiteral("submit:aaaaaaaa:sheet"), QStringLiteral("submit:bbbbbbbb:sheet")};
    }
    void closing()
    {
        QFETCH(QStringList, texts);
        QFETCH(int, closeSignals);
        QFETCH(QStringList, expected);
        WifiPassBottomSheetState state;
        attach(state);
        QSignalSpy submitted(&state, &WifiPassBottomSheetState::submittedChanged);
        for (const QString &text : texts)
            state.submit(text, sheet());
        QCOMPARE(state.submitted(), !texts.isEmpty());
        QCOMPARE(submitted.count(), texts.isEmpty() ? 0 : 1);
        // In the row closed twice, the second round must add no entry: the close action has
        // already run.
        for (int i = 0; i < closeSignals; ++i) {
            state.beginClose();
            state.finishClose();
        }
        QVERIFY(state.isClosed());
        QCOMPARE(calls(), expected);
    }

    // Connect hands over only what NetworkManager would take; anything else
    // is never sent, and the sheet's closing then counts as a close.
    // The rule is the network's: WPA2's unless the sheet is told the network
    // is WPA3 (SAE), which takes any passphrase that is not empty.
    void refusedPassphraseNotSubmitted_data()
    {
        QTest::addColumn<QString>("keyManagement"); // empty: not told
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("empty") << QString() << QString() << false;
        QTest::newRow("7 characters") << QString() << QStringLiteral("abcdefg") << false;
        QTest::newRow("8 characters") << QString() << QStringLiteral("abcdefgh") << true;
        // Its 10 characters are within the length limits, so only the ä can get it refused.
        QTest::newRow("not ASCII") << QString() << QStringLiteral("gäste-wlan") << false;
        QTest::newRow("64 hex digits") << QString() << QStringLiteral("0123456789abcdef").repeated(4) << true;
        QTest::newRow("65 characters") << QString() << QStringLiteral("p").repeated(65) << false;
        // QTestData turns a plain literal into a QString, so it fits the column. Naming WPA2 must
        // give the same answer as the row that is not told.
        QTest::newRow("WPA2, 7 characters") << "wpa-psk" << QStringLiteral("abcdefg") << false;
        QTest::newRow("SAE, empty") << "sae" << QString() << false;
        QTest::newRow("SAE, 7 characters") << "sae" << QStringLiteral("abcdefg") << true;
        QTest::newRow("SAE, not ASCII") << "sae" << QStringLiteral("gäste-wlan") << true;
        QTest::newRow("SAE, 65 characters") << "sae" << QStringLiteral("p").repeated(65) << true;
    }
    void refusedPassphraseNotSubmitted()
    {
        QFETCH(QString, keyManagement);
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        WifiPassBottomSheetState state;
        attach(state);
        // Has to exist before setKeyManagement(), or the change to SAE would go uncounted. Setting
        // wpa-psk emits nothing, since that rule already applies.
        QSignalSpy formChanged(&state, &WifiPassBottomSheetState::formChanged);
        if (!keyManagement.isEmpty())
            state.setKeyManagement(keyManagement);
        QCOMPARE(formChanged.count(), keyManagement == QStringLiteral("sae") ? 1 : 0);
        QCOMPARE(state.acceptsPassphrase(text), accepted);
        QCOMPARE(state.passphraseRequirement(), keyManagement == QStringLiteral("sae")
                     ? QStringLiteral("At least one character")
                     : QStringLiteral("8 to 63 characters, or 64 hexadecimal digits"));
        // submit() is called for refused texts too, so the state itself must hold them back. With
        // abcdefg, WPA2 ends in close:0 and SAE in submit:abcdefg:sheet.
        state.submit(text, sheet());
        QCOMPARE(state.submitted(), accepted);
        state.finishClose();
        QCOMPARE(calls(), accepted ? QStringList{QStringLiteral("submit:") + text + QStringLiteral(":sheet")}
                                   : QStringList{QStringLiteral("close:0")});
    }

    // A network that hides its name: the name first (1 to 32 bytes), then
    // the passphrase if secured; an open one is submitted with the name.
    void hiddenNetworkForm_data()
    {
        QTest::addColumn<bool>("secured");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("ssid");
        // The empty name is refused and Attic is taken as the name, which runs no action yet. Then
        // short, with 5 characters, is refused as a passphrase and long enough, with 11, is
        // submitted.
        QTest::newRow("secured") << true << QStringList{QString(), QStringLiteral("Attic"), QStringLiteral("short"),
                                                     QStringLiteral("long enough")}
                                 << QStringList{QStringLiteral("submit:long enough:sheet")} << QStringLiteral("Attic");
        // Confirming the name submits at once with an empty text, hence the two colons in a row.
        // The name is found in ssid().
        QTest::newRow("open") << false << QStringList{QStringLiteral("Attic")}
                              << QStringList{QStringLiteral("submit::sheet")} << QStringLiteral("Attic");
        QTest::newRow("name of 33 bytes") << false << QStringList{QStringLiteral("n").repeated(33)}
                                          << QStringList{QStringLiteral("close:0")} << QString();
        // The limit counts UTF-8 bytes: 16 times ä at 2 bytes each is exactly 32.
        QTest::newRow("name of 32 bytes, not ASCII") << false << QStringList{QStringLiteral("ä").repeated(16)}
                                                     << QStringList{QStringLiteral("submit::sheet")}
                                                     << QStringLiteral("ä").repeated(16);
    }
    void hiddenNetworkForm()
    {
        QFETCH(bool, secured);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, expected);
        QFETCH(QString, ssid);
        WifiPassBottomSheetState state;
        attach(state);
        state.setAsksName(true);
        state.setSecured(secured);
        QVERIFY(state.namingStep());
        QCOMPARE(state.actionLabel(), secured ? QStringLiteral("Next") : QStringLiteral("Connect"));
        QSignalSpy named(&state, &WifiPassBottomSheetState::nameAccepted);
        for (const QString &text : texts)
            state.confirm(text, sheet());
        // An empty ssid column marks the row whose name is refused: no signal, and the form stays
        // at the naming step.
        QCOMPARE(named.count(), ssid.isEmpty() ? 0 : 1);
        QCOMPARE(state.ssid(), ssid);
        QCOMPARE(state.namingStep(), ssid.isEmpty());
        if (!ssid.isEmpty())
            QCOMPARE(state.actionLabel(), QStringLiteral("Connect"));
        state.finishClose();
        QCOMPARE(calls(), expected);
    }

    // A tap on Connect while the sheet leaves starts nothing.
    void connectWhileClosingIgnored()
    {
        WifiPassBottomSheetState state;
        attach(state);
        state.beginClose();
        // The text has 8 characters, so it would be accepted on an open sheet. Only the closing
        // that has begun stops it.
        state.submit(QStringLiteral("late-tap"), sheet());
        QVERIFY(!state.submitted());
        state.finishClose();
        QCOMPARE(calls(), QStringList{QStringLiteral("close:0")});
    }

    // Closing from inside the Connect action (as the Wi-Fi page does) still
    // counts as submitted.
    void closedByConnectAction()
    {
        WifiPassBottomSheetState state;
        attach(state);
        // The state lives on the stack and has no parent. Without this, newQObject() would give it
        // to the script engine, whose garbage collector could delete it.
        QJSEngine::setObjectOwnership(&state, QJSEngine::CppOwnership);
        m_engine.globalObject().setProperty(QStringLiteral("state"), m_engine.newQObject(&state));
        // Replaces the submit action from attach(). It closes the sheet before submit() returns,
        // so the state must count as submitted before the action runs, or finishClose() would add
        // close:0.
        state.setSubmitAction(m_engine.evaluate(
            QStringLiteral("(function (text) { calls.push('submit:' + text); state.beginClose(); state.finishClose() })")));
        state.submit(QStringLiteral("xxxxxxxx"), sheet());
        QCOMPARE(calls(), QStringList{QStringLiteral("submit:xxxxxxxx")});
    }

    // No action given: nothing runs and nothing fails.
    void withoutActions()
    {
        WifiPassBottomSheetState state;
        state.submit(QStringLiteral("xxxxxxxx"), QJSValue());
        state.finishClose();
        QVERIFY(state.submitted());
        QVERIFY(state.isClosed());
    }

    // A failing action is reported without the text it was given.
    void failingActionLogsNoText()
    {
        WifiPassBottomSheetState state;
        // The error's own message contains the passphrase, so a warning that quoted it would leak
        // the text.
        state.setSubmitAction(m_engine.evaluate(QStringLiteral("(function (text) { throw new Error('bad ' + text) })")));
        // Must be set before submit(). The pattern is anchored at both ends, so a warning with
        // anything added does not match, and the test fails if no matching one arrives.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Wi-Fi password sheet: Connect action failed with Error at line \\d+$")));
        state.submit(QStringLiteral("secret-passphrase"), QJSValue());
    }
};

// QJSEngine needs an application object, and a QCoreApplication is enough here because nothing is
// drawn.
QTEST_GUILESS_MAIN(WifiPassBottomSheetStateTest)
#include "tst_wifisheet_state.moc"
