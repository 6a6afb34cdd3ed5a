// The About page's state against the connectivity manager stand-in: the
// rows and their timing, the version as served or a spinner for good, the
// way to the passcode lock, the verdicts on entered codes, and a page that
// closes while things are pending.
#include "core/Clock.h"
#include "core/Diagnostics.h"
#include "features/settings/PropertySignals.h"
#include "features/settings/about/AboutWidgetState.h"
#include "features/settings/about/PasscodeLockout.h"
#include "services/connectivity/OrvekConnManager.h"
#include "support/BusProbe.h"
#include "support/ScheduleTestSupport.h"
#include "ui/theme/Icons.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <optional>

using BusProbe::cm;
using State = AboutWidgetState;

namespace {

const QString serviceName = QStringLiteral("com.Orvek.Connectivity.Manager");
const QString rightCode = QStringLiteral("246810");

QString expectedQrText()
{
    QFile file(QStringLiteral(ORVEK_ABOUT_FIXTURES "/valid/expected-qr.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

bool serviceHasOwner()
{
    return QDBusConnection::systemBus().interface()->isServiceRegistered(serviceName);
}

std::optional<State::Value> text(const QString &text)
{
    return State::Value { text, {}, {} };
}

// Waits for the next change of a row; the time since `since` when it came.
qint64 nextRowChange(State &state, const QElapsedTimer &since, int timeoutMs = 10000)
{
    QSignalSpy menuChanged(&state, &State::menuChanged);
    if (!menuChanged.wait(timeoutMs))
        return -1;
    return since.elapsed();
}

} // namespace

class AboutStateTest : public QObject
{
    Q_OBJECT

    QStringList m_lines;
    // Wrong codes are counted in the schedule store: a fresh one per test.
    std::unique_ptr<ScheduleTest::StoreSandbox> m_store;

    static bool atLeast(qint64 elapsed, int ms) { return elapsed >= ms * 95 / 100; }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(qEnvironmentVariableIsSet("DBUS_SYSTEM_BUS_ADDRESS"),
                 "run through sim/with-services.sh, never on the machine's system bus");
        QVERIFY2(qEnvironmentVariableIsSet("ORVEK_DEVICE_SETTINGS"), "the test device settings");
        QCOMPARE(expectedQrText().size(), 279);
        setDiagnosticSink([this](const QString &line) { m_lines << line; });
    }

    void init()
    {
        // A test may have stopped the stand-in.
        if (!serviceHasOwner())
            QVERIFY(cm({ "start" }));
        QVERIFY(cm({ "reset" }));
        m_lines.clear();
        m_store = std::make_unique<ScheduleTest::StoreSandbox>();
    }

    void cleanup()
    {
        m_store.reset();
        Clock::instance().useSystemTime();
    }

    // Row 1 at once, row 4 at 1 s, row 2 when the version read sent at
    // 1.5 s is answered, row 3 with cloudReady at 3 s. The version is shown
    // as served, markup included (the view shows it as plain text).
    void rowsFillInOverThreeSeconds_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("shown");
        const QChar fsi(0x2068), pdi(0x2069);
        QTest::newRow("plain") << "1.4.0" << fsi + QStringLiteral("1.4.0") + pdi;
        QTest::newRow("markup") << "<b>2.0</b> & <i>beta</i> &amp;"
                                << fsi + QStringLiteral("<b>2.0</b> & <i>beta</i> &amp;") + pdi;
        QTest::newRow("override and a line break") << QChar(0x202E) + QStringLiteral("1.4\n.0")
                                                   << fsi + QStringLiteral("1.4") + QChar(0xFFFD) + ".0" + pdi;
    }
    void rowsFillInOverThreeSeconds()
    {
        QFETCH(QString, version);
        QFETCH(QString, shown);
        QVERIFY(cm({ "set-version", version }));

        QElapsedTimer sinceOpen;
        sinceOpen.start();
        State state;
        const QList<State::Row> &rows = state.rows();
        QCOMPARE(rows.size(), 4);
        const QStringList labels { "Device Id", "Orvek Service", "Corvastine Cloud", "Orvek Shell" };
        const QStringList symbols { Glyph::computer, Glyph::link, Glyph::cloud, Glyph::widgets };
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(rows.at(i).label, labels.at(i));
            QCOMPARE(rows.at(i).symbol, symbols.at(i));
            QCOMPARE(rows.at(i).tappable, i == State::CloudRow);
        }
        QCOMPARE(rows.at(State::DeviceIdRow).value, text("d-01"));
        QVERIFY(!rows.at(State::ServiceRow).value);
        QVERIFY(!rows.at(State::CloudRow).value);
        QVERIFY(!rows.at(State::ShellRow).value);
        QVERIFY(!state.cloudReady());

        const qint64 shellAt = nextRowChange(state, sinceOpen);
        QVERIFY2(atLeast(shellAt, State::shellVersionMs), qPrintable(QString::number(shellAt)));
        QCOMPARE(rows.at(State::ShellRow).value, text("v0.1.2"));
        QVERIFY(!rows.at(State::ServiceRow).value);

        const qint64 serviceAt = nextRowChange(state, sinceOpen);
        QVERIFY2(atLeast(serviceAt, State::serviceVersionMs), qPrintable(QString::number(serviceAt)));
        QCOMPARE(rows.at(State::ServiceRow).value, text(version));
        QVERIFY(!rows.at(State::CloudRow).value);
        QVERIFY(!state.cloudReady());

        const qint64 cloudAt = nextRowChange(state, sinceOpen);
        QVERIFY2(atLeast(cloudAt, State::cloudReadyMs), qPrintable(QString::number(cloudAt)));
        QVERIFY(state.cloudReady());
        const State::Value check { {}, Glyph::checkCircle, State::checkColor };
        QCOMPARE(rows.at(State::CloudRow).value, std::optional(check));
        QVERIFY(m_lines.isEmpty());

        // What the view reads.
        const QVariantList menu = state.menu();
        QCOMPARE(menu.size(), 4);
        QCOMPARE(menu.at(0).toMap().value("value").toMap(), (QVariantMap { { "text", "d-01" } }));
        QCOMPARE(menu.at(1).toMap().value("value").toMap(), (QVariantMap { { "text", shown } }));
        QCOMPARE(menu.at(2).toMap().value("value").toMap(),
                 (QVariantMap { { "symbol", Glyph::checkCircle }, { "color", State::checkColor } }));
        QCOMPARE(menu.at(2).toMap().value("label").toString(), QStringLiteral("Corvastine Cloud"));
        QCOMPARE(menu.at(2).toMap().value("symbol").toString(), Glyph::cloud);
        QVERIFY(menu.at(2).toMap().value("tappable").toBool());
        QVERIFY(!menu.at(3).toMap().value("tappable").toBool());
    }

    // Each row's value is one signal of the menu; the check mark and
    // cloudReady come in one step, so the row's action is there whichever
    // signal the view hears first. The lock's flag signals each way once.
    void eachChangeSignalsOnce()
    {
        State state;
        PropertySignals heard(&state);
        bool checkCameWithAction = false;
        connect(&state, &State::menuChanged, &state, [&] {
            if (state.rows().at(State::CloudRow).value)
                checkCameWithAction = state.cloudReady();
        });
        QTRY_VERIFY_WITH_TIMEOUT(state.cloudReady() && state.rows().at(State::ServiceRow).value, 30000);
        QCOMPARE(heard.take(), (QStringList { "cloudReady", "menu", "menu", "menu" }));
        QVERIFY(checkCameWithAction);

        state.connectCloudQR();
        QCOMPARE(heard.take(), QStringList { "lockScreenOpen" });
        state.connectCloudQR();
        state.onPasscodeCancelled();
        QCOMPARE(heard.take(), QStringList { "lockScreenOpen" });
        state.onPasscodeCancelled();
        QCOMPARE(heard.take(), QStringList {});
    }

    // No service, or a Version that is not a text: the row keeps its
    // spinner for good and the failure is one diagnostic line.
    void versionFailureKeepsTheSpinner_data()
    {
        QTest::addColumn<bool>("serviceAbsent");
        QTest::newRow("service absent") << true;
        QTest::newRow("version not a text") << false;
    }
    void versionFailureKeepsTheSpinner()
    {
        QFETCH(bool, serviceAbsent);
        if (serviceAbsent)
            QVERIFY(cm({ "stop" }));
        else
            QVERIFY(cm({ "set-version", "--number", "14" }));

        QElapsedTimer sinceOpen;
        sinceOpen.start();
        State state;
        QTRY_COMPARE_WITH_TIMEOUT(m_lines.size(), 1, 30000);
        QVERIFY2(atLeast(sinceOpen.elapsed(), State::serviceVersionMs), qPrintable(QString::number(sinceOpen.elapsed())));
        QVERIFY2(m_lines.first().contains("Version"), qPrintable(m_lines.first()));
        QVERIFY(!state.rows().at(State::ServiceRow).value);

        // The rest of the page goes on.
        QTRY_VERIFY_WITH_TIMEOUT(state.cloudReady(), 30000);
        QVERIFY(BusProbe::roundTrip());
        QVERIFY(!state.rows().at(State::ServiceRow).value);
        QCOMPARE(state.rows().at(State::ShellRow).value, text("v0.1.2"));
        QCOMPARE(m_lines.size(), 1);
    }

    // The cloud row does nothing until the check mark shows; then it asks
    // for the lock screen once, and again after the lock was cancelled.
    // A right code there opens the QR dialog; its closing closes the lock.
    void cloudRowLeadsToTheLockOnceReady()
    {
        State state;
        QSignalSpy lockRequested(&state, &State::lockScreenRequested);
        QSignalSpy lockClosed(&state, &State::lockScreenCloseRequested);
        QSignalSpy qrRequested(&state, &State::qrDialogRequested);
        QElapsedTimer sinceOpen;
        sinceOpen.start();

        state.tap(State::CloudRow);
        QVERIFY(nextRowChange(state, sinceOpen) > 0); // 1 s
        state.connectCloudQR();
        QVERIFY(nextRowChange(state, sinceOpen) > 0); // 1.5 s and the version
        state.tap(State::CloudRow);
        QVERIFY(!state.cloudReady());
        QCOMPARE(lockRequested.count(), 0);
        QVERIFY(!state.lockScreenOpen());

        QTRY_VERIFY_WITH_TIMEOUT(state.cloudReady(), 30000);
        // Other rows have no action.
        state.tap(State::DeviceIdRow);
        state.tap(State::ShellRow);
        QCOMPARE(lockRequested.count(), 0);

        state.tap(State::CloudRow);
        QCOMPARE(lockRequested.count(), 1);
        QVERIFY(state.lockScreenOpen());
        state.connectCloudQR(); // the lock is open already
        QCOMPARE(lockRequested.count(), 1);

        state.onPasscodeCancelled();
        QCOMPARE(lockClosed.count(), 1);
        QVERIFY(!state.lockScreenOpen());
        state.onPasscodeCancelled();
        QCOMPARE(lockClosed.count(), 1);

        state.connectCloudQR();
        QCOMPARE(lockRequested.count(), 2);
        state.onPasscodeEntered(rightCode);
        QVERIFY(qrRequested.wait(30000));
        QCOMPARE(qrRequested.count(), 1);
        QCOMPARE(qrRequested.at(0).at(0).toString(), expectedQrText());
        QCOMPARE(lockClosed.count(), 1); // the lock stays under the dialog
        state.qrDialogClosed();
        QCOMPARE(lockClosed.count(), 2);
        QVERIFY(!state.lockScreenOpen());
    }

    // Each code gets one verdict, sent after the call has returned; only the
    // right code opens the QR dialog with the device's key text. No code
    // appears in the diagnostics.
    void verdictsOnEnteredCodes_data()
    {
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QList<bool>>("verdicts");
        QTest::newRow("right") << QStringList { rightCode } << QList<bool> { true };
        QTest::newRow("last digit wrong") << QStringList { "246811" } << QList<bool> { false };
        QTest::newRow("first digit wrong") << QStringList { "346810" } << QList<bool> { false };
        QTest::newRow("five digits") << QStringList { "24681" } << QList<bool> { false };
        QTest::newRow("seven digits") << QStringList { "2468100" } << QList<bool> { false };
        QTest::newRow("empty") << QStringList { "" } << QList<bool> { false };
        QTest::newRow("wrong then right") << QStringList { "135790", rightCode } << QList<bool> { false, true };
        QTest::newRow("wrong twice then right")
            << QStringList { "000000", "999999", rightCode } << QList<bool> { false, false, true };
    }
    void verdictsOnEnteredCodes()
    {
        QFETCH(QStringList, codes);
        QFETCH(QList<bool>, verdicts);
        State state;
        QSignalSpy verdictSpy(&state, &State::passcodeVerdicts);
        QSignalSpy qrRequested(&state, &State::qrDialogRequested);

        for (int i = 0; i < codes.size(); ++i) {
            state.onPasscodeEntered(codes.at(i));
            QCOMPARE(verdictSpy.count(), i); // not inside the call
            QVERIFY(verdictSpy.wait(30000));
            QCOMPARE(verdictSpy.count(), i + 1);
            QCOMPARE(verdictSpy.at(i).at(0).toBool(), verdicts.at(i));
        }
        const int accepted = int(verdicts.count(true));
        QCOMPARE(qrRequested.count(), accepted);
        if (accepted)
            QCOMPARE(qrRequested.at(0).at(0).toString(), expectedQrText());
        for (const QString &line : std::as_const(m_lines))
            for (const QString &code : codes)
                QVERIFY2(code.isEmpty() || !line.contains(code), qPrintable(line));
    }

    // Five wrong codes lock the keypad: each is logged with its place in
    // the row and never with the code, and while locked even the right code
    // is refused without being counted. Once the lock is over the right
    // code opens the QR code and clears the count.
    void wrongCodesLockOut()
    {
        ScheduleTest::pinClock(QDateTime::currentMSecsSinceEpoch());
        const QStringList wrong { "135791", "246811", "000000", "999999", "146810" };
        State state;
        QSignalSpy verdictSpy(&state, &State::passcodeVerdicts);
        QSignalSpy qrRequested(&state, &State::qrDialogRequested);
        const auto judge = [&](const QString &code) {
            const qsizetype before = verdictSpy.count();
            state.onPasscodeEntered(code);
            if (!verdictSpy.wait(30000) || verdictSpy.count() != before + 1)
                return std::optional<bool>();
            return std::optional<bool>(verdictSpy.last().at(0).toBool());
        };
        for (const QString &code : wrong)
            QCOMPARE(judge(code), std::optional<bool>(false));
        QCOMPARE(m_lines, (QStringList { "wrong access code, 1 in a row", "wrong access code, 2 in a row",
                                         "wrong access code, 3 in a row", "wrong access code, 4 in a row",
                                         "wrong access code, 5 in a row" }));
        QVERIFY(PasscodeLockout::isLocked());

        QCOMPARE(judge(rightCode), std::optional<bool>(false));
        QCOMPARE(qrRequested.count(), 0);
        QCOMPARE(m_lines.size(), 5);
        QCOMPARE(PasscodeLockout::failures(), 5LL);

        ScheduleTest::pinClock(Clock::instance().nowMs() + PasscodeLockout::firstLockMs);
        QCOMPARE(judge(rightCode), std::optional<bool>(true));
        QCOMPARE(qrRequested.count(), 1);
        QCOMPARE(PasscodeLockout::failures(), 0LL);

        // Neither the log nor the stored state holds a code.
        const QByteArray file = m_store->readFile();
        QVERIFY(file.contains("passcode_failures"));
        for (const QString &code : wrong + QStringList { rightCode }) {
            QVERIFY2(!file.contains(code.toLatin1()), file.constData());
            for (const QString &line : std::as_const(m_lines))
                QVERIFY2(!line.contains(code), qPrintable(line));
        }
    }

    // A page closed before its timers fire: nothing runs for it. With the
    // service absent, a version read of the closed page would show up as a
    // second diagnostic line next to the open page's one.
    void closedPageTimersDoNothing()
    {
        QVERIFY(cm({ "stop" }));
        auto closed = std::make_unique<State>();
        PropertySignals closedSignals(closed.get());
        QSignalSpy closedVerdicts(closed.get(), &State::passcodeVerdicts);
        closed->onPasscodeEntered(rightCode); // its verdict is pending too
        State open;
        closed.reset();

        QTRY_VERIFY_WITH_TIMEOUT(open.cloudReady(), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(m_lines.size(), 1, 30000);
        QVERIFY(BusProbe::roundTrip());
        QCOMPARE(m_lines.size(), 1);
        QCOMPARE(closedSignals.signalled(), QStringList {});
        QCOMPARE(closedVerdicts.count(), 0);
    }

    // A page closed while its version read is unanswered: when the answer
    // finally comes (an error, the service went away), only the open page
    // hears it.
    void closedPageIgnoresTheLateVersion()
    {
        // A service that holds the name and never answers.
        QVERIFY(cm({ "stop" }));
        QProcess hung;
        hung.setProcessChannelMode(QProcess::ForwardedChannels);
        hung.start(QStringLiteral("/usr/bin/python3"), { QStringLiteral(ORVEK_HUNG_SERVICE), serviceName });
        QVERIFY(hung.waitForStarted(60000));
        QTRY_VERIFY_WITH_TIMEOUT(serviceHasOwner(), 30000);

        auto closed = std::make_unique<State>();
        State open;
        // Both reads were sent at 1.5 s and wait.
        QTRY_VERIFY_WITH_TIMEOUT(open.cloudReady(), 30000);
        QVERIFY(m_lines.isEmpty());
        QVERIFY(!closed->rows().at(State::ServiceRow).value);
        closed.reset();

        hung.kill();
        QVERIFY(hung.waitForFinished(60000));
        QTRY_COMPARE_WITH_TIMEOUT(m_lines.size(), 1, 30000);
        QVERIFY2(m_lines.first().contains("Version"), qPrintable(m_lines.first()));
        QVERIFY(BusProbe::roundTrip());
        QCOMPARE(m_lines.size(), 1);
        QVERIFY(!open.rows().at(State::ServiceRow).value);
        QTRY_VERIFY_WITH_TIMEOUT(!serviceHasOwner(), 30000);
    }
};

QTEST_GUILESS_MAIN(AboutStateTest)
#include "tst_about_state.moc"
