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

    QStringList calls() { return m_engine.evaluate(QStringLiteral("calls")).toVariant().toStringList(); }

    void attach(WifiPassBottomSheetState &state)
    {
        m_engine.evaluate(QStringLiteral("var calls = []"));
        state.setCloseAction(m_engine.evaluate(QStringLiteral("(function () { calls.push('close:' + arguments.length) })")));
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
        QTest::newRow("empty text") << QStringList{QString()} << 1 << QStringList{QStringLiteral("submit::sheet")};
        QTest::newRow("text kept as is") << QStringList{QStringLiteral(" p@ss wörd ")} << 1
                                         << QStringList{QStringLiteral("submit: p@ss wörd :sheet")};
        QTest::newRow("Connect twice") << QStringList{QStringLiteral("a"), QStringLiteral("b")} << 1
                                       << QStringList{QStringLiteral("submit:a:sheet"), QStringLiteral("submit:b:sheet")};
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
        for (int i = 0; i < closeSignals; ++i) {
            state.beginClose();
            state.finishClose();
        }
        QVERIFY(state.isClosed());
        QCOMPARE(calls(), expected);
    }

    // A tap on Connect while the sheet leaves starts nothing.
    void connectWhileClosingIgnored()
    {
        WifiPassBottomSheetState state;
        attach(state);
        state.beginClose();
        state.submit(QStringLiteral("late"), sheet());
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
        QJSEngine::setObjectOwnership(&state, QJSEngine::CppOwnership);
        m_engine.globalObject().setProperty(QStringLiteral("state"), m_engine.newQObject(&state));
        state.setSubmitAction(m_engine.evaluate(
            QStringLiteral("(function (text) { calls.push('submit:' + text); state.beginClose(); state.finishClose() })")));
        state.submit(QStringLiteral("x"), sheet());
        QCOMPARE(calls(), QStringList{QStringLiteral("submit:x")});
    }

    // No action given: nothing runs and nothing fails.
    void withoutActions()
    {
        WifiPassBottomSheetState state;
        state.submit(QStringLiteral("x"), QJSValue());
        state.finishClose();
        QVERIFY(state.submitted());
        QVERIFY(state.isClosed());
    }

    // A failing action is reported without the text it was given.
    void failingActionLogsNoText()
    {
        WifiPassBottomSheetState state;
        state.setSubmitAction(m_engine.evaluate(QStringLiteral("(function (text) { throw new Error('bad ' + text) })")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Wi-Fi password sheet: Connect action failed with Error at line \\d+$")));
        state.submit(QStringLiteral("secret-passphrase"), QJSValue());
    }
};

QTEST_GUILESS_MAIN(WifiPassBottomSheetStateTest)
#include "tst_wifisheet_state.moc"
