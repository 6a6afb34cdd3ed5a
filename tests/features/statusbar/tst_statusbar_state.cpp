// The status bar's state: the Wi-Fi indicator polled from libnm's cache of
// the NetworkManager mock, the watch and scale indicators from the
// stand-in's health signals, and the measuring dialog a transmitting scale
// opens.
#include "core/Diagnostics.h"
#include "features/statusbar/StatusBarWidgetState.h"
#include "features/statusbar/WifiConnectivityIcon.h"
#include "services/connectivity/OrvekConnManager.h"
#include "services/networkmanager/NetworkManagerClient.h"
#include "support/BusProbe.h"

#include "ui/theme/Icons.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <NetworkManager.h>

using BusProbe::cm;

namespace {

const QColor green(0x33C600);
const QColor amber(0xF5B100);
const QColor red(0xE40000);
const QColor grey(0x474747);

// Sets the mock's global state the way NetworkManager announces a change.
bool setNetworkManagerState(quint32 state)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.NetworkManager"), QStringLiteral("/org/freedesktop"),
        QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("SetGlobalConnectionState"));
    call << state;
    return QDBusConnection::systemBus().call(call, QDBus::Block, 10000).type() == QDBusMessage::ReplyMessage;
}

// Runs sim/nm-sim; true when it exits with 0.
bool nmSim(const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QStringLiteral(ORVEK_NM_SIM), arguments);
    const bool ok = process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit
                    && process.exitCode() == 0;
    if (!ok)
        qWarning() << "nm-sim" << arguments << "failed";
    return ok;
}

bool connectNetworkManagerClient()
{
    NetworkManagerClient &nm = nmClient();
    if (nm.isReady())
        return true;
    QSignalSpy ready(&nm, &NetworkManagerClient::ready);
    nm.connectAsync();
    return ready.wait(20000);
}

// How long a poll may take to show NetworkManager's change: its period,
// and generous room for libnm and the mock on a busy machine.
constexpr int followMs = 2 * StatusBarWidgetState::wifiPollMs + 20000;

// libnm gives up on a NetworkManager that does not answer its first call
// after 25 s; a busy machine gets room beyond that.
constexpr int libnmGivesUpMs = 90000;

// Waits until the stand-in's signals reach the proxy: its owner is known.
bool followingService()
{
    return QTest::qWaitFor([] {
        return orvekConnManager().serviceOwnerKnown() && !orvekConnManager().serviceOwner().isEmpty();
    }, 30000);
}

// Emits a signal from the stand-in and waits until the bus delivered it.
bool emitSignal(const QStringList &arguments)
{
    return cm(QStringList { QStringLiteral("emit") } + arguments) && BusProbe::roundTrip();
}

} // namespace

class StatusBarStateTest : public QObject
{
    Q_OBJECT

    QStringList m_log;

private Q_SLOTS:
    void init()
    {
        QVERIFY(qEnvironmentVariableIsSet("DBUS_SYSTEM_BUS_ADDRESS"));
        m_log.clear();
        setDiagnosticSink([this](const QString &line) { m_log << line; });
    }

    void cleanup() { setDiagnosticSink({}); }

    void wifiTable_data()
    {
        QTest::addColumn<quint32>("nmState");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QColor>("color");
        QTest::newRow("global") << 70u << "connectedGlobal" << Glyph::wifi << green;
        QTest::newRow("asleep") << 10u << "asleep" << Glyph::wifiNoInternet << amber;
        QTest::newRow("local") << 50u << "connectedLocal" << Glyph::wifiNoInternet << amber;
        QTest::newRow("site") << 60u << "connectedSite" << Glyph::wifiNoInternet << amber;
        QTest::newRow("unknown") << 0u << "unknown" << Glyph::wifi << red;
        QTest::newRow("disconnected") << 20u << "disconnected" << Glyph::wifi << grey;
        // No entries of their own: shown as unknown.
        QTest::newRow("connecting") << 40u << "connecting" << Glyph::wifi << red;
        QTest::newRow("disconnecting") << 30u << "disconnecting" << Glyph::wifi << red;
        QTest::newRow("undefined number") << 45u << "unknown" << Glyph::wifi << red;
    }

    void wifiTable()
    {
        QFETCH(quint32, nmState);
        QFETCH(QString, name);
        QFETCH(QString, icon);
        QFETCH(QColor, color);
        const NetworkManagerState state = networkManagerStateFromNm(nmState);
        QCOMPARE(networkManagerStateName(state), name);
        const WifiIndicator indicator = wifiIndicatorFor(state);
        QCOMPARE(indicator.icon, icon);
        QCOMPARE(StatusBarWidgetState::statusColor(indicator.state), color);
    }

    void wifiFollowsNetworkManager()
    {
        QVERIFY(connectNetworkManagerClient());
        StatusBarWidgetState bar;
        QCOMPARE(bar.wifiColor(), red); // unknown until the first poll
        QSignalSpy changed(&bar, &StatusBarWidgetState::wifiChanged);

        bar.start();
        QVERIFY(bar.isPolling());
        QCOMPARE(bar.lastWifiState(), NetworkManagerState::connectedGlobal); // the mock's start state
        QCOMPARE(bar.wifiColor(), green);
        QCOMPARE(m_log, QStringList { "########### new state: connectedGlobal" });

        // The poll picks the change up from libnm's cache within its period.
        QVERIFY(setNetworkManagerState(40));
        QTRY_COMPARE_WITH_TIMEOUT(bar.lastWifiState(), NetworkManagerState::connecting, followMs);
        QCOMPARE(bar.wifiColor(), red);
        QCOMPARE(bar.wifiIcon(), Glyph::wifi);
        QCOMPARE(m_log.last(), "########### new state: connecting");

        QVERIFY(setNetworkManagerState(60));
        QTRY_COMPARE_WITH_TIMEOUT(bar.wifiColor(), amber, followMs);
        QCOMPARE(bar.wifiIcon(), Glyph::wifiNoInternet);

        // An unchanged state writes nothing and redraws nothing.
        const int lines = m_log.size();
        const int redraws = changed.count();
        bar.updateWifiStatus();
        bar.updateWifiStatus();
        QCOMPARE(m_log.size(), lines);
        QCOMPARE(changed.count(), redraws);
        QCOMPARE(redraws, 3);
    }

    // NetworkManager is not on the bus at start: the indicator stays red
    // and silent; once NetworkManager comes, it follows it.
    void networkManagerAbsent()
    {
        QVERIFY(connectNetworkManagerClient()); // libnm waits for NetworkManager to appear
        StatusBarWidgetState bar;
        bar.start();
        bar.updateWifiStatus();
        QCOMPARE(bar.lastWifiState(), NetworkManagerState::unknown);
        QCOMPARE(bar.wifiColor(), red);
        QVERIFY(m_log.isEmpty());

        QProcess networkManager;
        networkManager.setProcessChannelMode(QProcess::ForwardedChannels);
        networkManager.start(QStringLiteral("/usr/bin/python3"),
                             { "-m", "dbusmock", "--system", "--template", "networkmanager" });
        QVERIFY(networkManager.waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(bar.lastWifiState(), NetworkManagerState::connectedGlobal, 30000);
        QCOMPARE(bar.wifiColor(), green);
        QCOMPARE(m_log, QStringList { "########### new state: connectedGlobal" });
        networkManager.terminate();
        networkManager.waitForFinished();
    }

    // NetworkManager restarts and its new owner answers nothing. libnm keeps
    // the old owner's state and, once its call to the new one has timed out,
    // reports NetworkManager running again: the indicator must stay unknown
    // until the daemon answers, and then follow it. Either another process
    // takes the name over, or the silent owner itself goes on (libnm never
    // asks it again by itself).
    void silentOwnerAfterRestart_data()
    {
        QTest::addColumn<QString>("silence"); // how nm-sim restarts it
        QTest::addColumn<QStringList>("answer");
        QTest::newRow("anotherOwnerTakesOver") << "--hung" << QStringList { "start", "--replace" };
        QTest::newRow("silentOwnerGoesOn") << "--stopped" << QStringList { "resume" };
    }

    void silentOwnerAfterRestart()
    {
        QFETCH(QString, silence);
        QFETCH(QStringList, answer);
        QVERIFY(connectNetworkManagerClient());
        StatusBarWidgetState bar;
        bar.start();
        QCOMPARE(bar.wifiColor(), green);

        QVERIFY(nmSim({ "restart", silence }));
        QTRY_COMPARE_WITH_TIMEOUT(bar.lastWifiState(), NetworkManagerState::unknown, followMs);
        QCOMPARE(bar.wifiColor(), red);

        // libnm's call to the new owner times out: where the old state used
        // to come back. The bar polls all along.
        QTRY_VERIFY_WITH_TIMEOUT(nm_client_get_nm_running(nmClient().client()), libnmGivesUpMs);
        bar.updateWifiStatus();
        QCOMPARE(bar.lastWifiState(), NetworkManagerState::unknown);
        QCOMPARE(bar.wifiColor(), red);
        QCOMPARE(m_log, QStringList({ "########### new state: connectedGlobal", "########### new state: unknown" }));

        QVERIFY(nmSim(answer));
        QTRY_COMPARE_WITH_TIMEOUT(bar.lastWifiState(), NetworkManagerState::connectedGlobal, libnmGivesUpMs);
        QCOMPARE(bar.wifiColor(), green);
        // The cache holds the daemon's objects again (the simulation's device
        // may come after its state).
        QTRY_VERIFY_WITH_TIMEOUT(!nmClient().firstWirelessDevice().isEmpty(), followMs);
        // ... and follows the daemon from now on.
        QVERIFY(setNetworkManagerState(50));
        QTRY_COMPARE_WITH_TIMEOUT(bar.wifiColor(), amber, followMs);
        QCOMPARE(m_log.size(), 4);
    }

    void watchIndicator_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QColor>("color");
        QTest::newRow("connected") << "0" << green;
        QTest::newRow("pairing") << "1" << grey;
        QTest::newRow("disconnecting") << "2" << grey;
        QTest::newRow("transmitting") << "3" << amber;
        QTest::newRow("idle") << "4" << grey;
        QTest::newRow("reconnecting") << "5" << grey;
        QTest::newRow("unpaired") << "6" << grey;
        QTest::newRow("paired") << "7" << grey;
        QTest::newRow("deviceLost") << "8" << red;
        QTest::newRow("undefined code") << "9" << amber;
    }

    void watchIndicator()
    {
        QFETCH(QString, code);
        QFETCH(QColor, color);
        StatusBarWidgetState bar;
        QCOMPARE(bar.watchColor(), amber); // nothing heard yet
        QVERIFY(followingService());
        // Start from a known other state so the change is visible.
        const QString other = color == red ? "0" : "8";
        QVERIFY(emitSignal({ "BiosensorHealth", other }));
        QTRY_VERIFY(bar.watchColor() != amber || other == "3");
        QVERIFY(emitSignal({ "BiosensorHealth", code }));
        QTRY_COMPARE(bar.watchColor(), color);
        QCOMPARE(bar.scaleColor(), amber); // the other indicator is untouched
    }

    void scaleIndicator_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QColor>("color");
        QTest::newRow("unint") << "0" << green;
        QTest::newRow("idle") << "1" << green;
        QTest::newRow("deviceLost") << "2" << green;
        QTest::newRow("unpaired") << "4" << red;
        QTest::newRow("paired") << "5" << green;
        QTest::newRow("undefined code") << "6" << amber;
    }

    void scaleIndicator()
    {
        QFETCH(QString, code);
        QFETCH(QColor, color);
        StatusBarWidgetState bar;
        QCOMPARE(bar.scaleColor(), amber);
        QVERIFY(followingService());
        const QString other = color == red ? "1" : "4";
        QVERIFY(emitSignal({ "ScaleHealth", other }));
        QTRY_VERIFY(bar.scaleColor() != amber);
        QVERIFY(emitSignal({ "ScaleHealth", code }));
        QTRY_COMPARE(bar.scaleColor(), color);
        QVERIFY(!bar.weighDialogOpen());
    }

    // A health signal of the wrong type makes its indicator amber until
    // the next good one.
    void signalOfWrongSignature()
    {
        StatusBarWidgetState bar;
        QVERIFY(followingService());
        QVERIFY(emitSignal({ "ScaleHealth", "4" }));
        QVERIFY(emitSignal({ "BiosensorHealth", "0" }));
        QTRY_COMPARE(bar.scaleColor(), red);
        QTRY_COMPARE(bar.watchColor(), green);

        QVERIFY(emitSignal({ "ScaleHealth", "--signature", "s", "hi" }));
        QTRY_COMPARE(bar.scaleColor(), amber);
        QCOMPARE(bar.watchColor(), green);
        QVERIFY(emitSignal({ "BiosensorHealth", "--signature", "s", "hi" }));
        QTRY_COMPARE(bar.watchColor(), amber);

        QVERIFY(emitSignal({ "ScaleHealth", "4" }));
        QTRY_COMPARE(bar.scaleColor(), red);
    }

    void transmittingOpensOneDialog()
    {
        StatusBarWidgetState bar;
        QSignalSpy requested(&bar, &StatusBarWidgetState::measuringDialogRequested);
        QVERIFY(followingService());
        QVERIFY(emitSignal({ "ScaleHealth", "3" }));
        QTRY_COMPARE(requested.count(), 1);
        QVERIFY(bar.weighDialogOpen());
        QTRY_COMPARE(bar.scaleColor(), green);

        // While it is open, more transmitting signals open nothing.
        QVERIFY(emitSignal({ "ScaleHealth", "3" }));
        QVERIFY(emitSignal({ "ScaleHealth", "1" }));
        QVERIFY(emitSignal({ "ScaleHealth", "3" }));
        QCOMPARE(requested.count(), 1);

        // Closing opens nothing by itself; the next transmitting does.
        bar.weighDialogClosed();
        QVERIFY(!bar.weighDialogOpen());
        QCOMPARE(requested.count(), 1);
        QVERIFY(emitSignal({ "ScaleHealth", "3" }));
        QTRY_COMPARE(requested.count(), 2);
    }

    // The user closed the dialog while the scale still transmits: the next
    // redraw of the bar (a Wi-Fi change) opens it again.
    void redrawReopensDialog()
    {
        QVERIFY(connectNetworkManagerClient());
        StatusBarWidgetState bar;
        bar.start();
        QSignalSpy requested(&bar, &StatusBarWidgetState::measuringDialogRequested);
        QVERIFY(followingService());
        QVERIFY(emitSignal({ "ScaleHealth", "3" }));
        QTRY_COMPARE(requested.count(), 1);
        bar.weighDialogClosed();

        bar.updateWifiStatus(); // no change: no redraw
        QCOMPARE(requested.count(), 1);
        QVERIFY(setNetworkManagerState(20));
        QTRY_COMPARE_WITH_TIMEOUT(requested.count(), 2, followMs);
        QCOMPARE(bar.lastWifiState(), NetworkManagerState::disconnected);

        // A scale that has stopped transmitting is not reopened by a redraw.
        bar.weighDialogClosed();
        QVERIFY(emitSignal({ "ScaleHealth", "1" }));
        QTRY_VERIFY(!bar.weighDialogOpen());
        QVERIFY(setNetworkManagerState(70));
        QTRY_COMPARE_WITH_TIMEOUT(bar.lastWifiState(), NetworkManagerState::connectedGlobal,
                                  followMs);
        QCOMPARE(requested.count(), 2);
    }

    // A burst of health signals repaints the indicator at most once per
    // frame, and it ends showing the latest signal.
    void burstRepaintsOncePerFrame()
    {
        StatusBarWidgetState bar;
        QVERIFY(followingService());
        QSignalSpy repaints(&bar, &StatusBarWidgetState::scaleChanged);
        QElapsedTimer elapsed;
        elapsed.start();
        // Red first: the burst's green end is then a change, however few
        // frames a busy machine draws during it.
        QVERIFY(emitSignal({ "ScaleHealth", "4" }));
        QTRY_COMPARE(bar.scaleColor(), red);
        QVERIFY(cm({ "flood", "ScaleHealth", "--code", "1,4,1", "--rate", "3000", "--seconds", "1", "--wait" }));
        QVERIFY(BusProbe::roundTrip());
        QTRY_COMPARE(bar.scaleColor(), green); // the last of 3000 signals: code 1
        const qint64 frames = elapsed.elapsed() / StatusBarWidgetState::indicatorFrameMs + 2;
        QVERIFY2(repaints.count() <= frames, qPrintable(QStringLiteral("%1 repaints in %2 ms")
                                                            .arg(repaints.count()).arg(elapsed.elapsed())));
        QVERIFY(repaints.count() >= 2); // red and green were both shown
    }

    // The service goes away and comes back under a new unique name: the
    // indicators follow the new owner's signals.
    void serviceRestarts()
    {
        StatusBarWidgetState bar;
        QVERIFY(followingService());
        const QString oldOwner = orvekConnManager().serviceOwner();
        QVERIFY(emitSignal({ "ScaleHealth", "4" }));
        QTRY_COMPARE(bar.scaleColor(), red);

        QVERIFY(cm({ "restart" }));
        QTRY_VERIFY_WITH_TIMEOUT(!orvekConnManager().serviceOwner().isEmpty()
                                     && orvekConnManager().serviceOwner() != oldOwner, 30000);
        QVERIFY(emitSignal({ "ScaleHealth", "5" }));
        QVERIFY(emitSignal({ "BiosensorHealth", "0" }));
        QTRY_COMPARE(bar.scaleColor(), green);
        QTRY_COMPARE(bar.watchColor(), green);
    }
};

QTEST_GUILESS_MAIN(StatusBarStateTest)
#include "tst_statusbar_state.moc"
