// The status bar's Wi-Fi indicator on Debian's NetworkManager
// (sim/with-real-networkmanager.sh): each row drives a fresh daemon through
// a few steps and the indicator follows it, with the icon and colour the
// simulated tests expect for each state.
#include "core/Diagnostics.h"
#include "features/statusbar/StatusBarWidgetState.h"
#include "features/statusbar/WifiConnectivityIcon.h"
#include "services/networkmanager/NetworkManagerClient.h"
#include "support/RealNetworkManager.h"
#include "ui/theme/Icons.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <NetworkManager.h>
#include <csignal>
#include <utility>

namespace {

const QColor green(0x33C600);
const QColor amber(0xF5B100);
const QColor red(0xE40000);
const QColor grey(0x474747);

// The bar polls every two seconds; a restarted daemon on a loaded machine may
// take much longer than that to be seen.
constexpr int followMs = 60000;

struct Expected
{
    NetworkManagerState state;
    QString icon;
    QColor color;
};

// The same expectations as the simulated NetworkManager's table.
Expected expected(const QString &state)
{
    if (state == QStringLiteral("connectedGlobal"))
        return {NetworkManagerState::connectedGlobal, Glyph::wifi, green};
    if (state == QStringLiteral("asleep"))
        return {NetworkManagerState::asleep, Glyph::wifiNoInternet, amber};
    if (state == QStringLiteral("disconnected"))
        return {NetworkManagerState::disconnected, Glyph::wifi, grey};
    return {NetworkManagerState::unknown, Glyph::wifi, red};
}

bool nmcli(const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QStringLiteral("nmcli"), arguments);
    return process.waitForFinished(followMs) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

bool runStep(const QString &step)
{
    if (step == QStringLiteral("uplink"))
        return RealNm::addUplink();
    if (step == QStringLiteral("networkingOff"))
        return nmcli({QStringLiteral("networking"), QStringLiteral("off")});
    if (step == QStringLiteral("stop"))
        return RealNm::stopDaemon();
    if (step == QStringLiteral("start"))
        return RealNm::startDaemon();
    qWarning() << "unknown step" << step;
    return false;
}

} // namespace

class StatusBarRealNmTest : public QObject
{
    Q_OBJECT

    QStringList m_log;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(qEnvironmentVariableIsSet("ORVEK_REAL_NM_CONTROL"),
                 "run through sim/with-real-networkmanager.sh, never on the machine's NetworkManager");
        setDiagnosticSink([this](const QString &line) { m_log << line; });
    }

    void cleanupTestCase() { setDiagnosticSink({}); }

    // Every row starts on a daemon without devices but the loopback one
    // (disconnected), then runs its steps; after each, the indicator shows
    // the state named for it.
    void followsTheDaemon_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("states");
        QTest::newRow("disconnected") << QStringList{} << QStringList{};
        QTest::newRow("connectedGlobal") << QStringList{"uplink"} << QStringList{"connectedGlobal"};
        QTest::newRow("asleep") << QStringList{"uplink", "networkingOff"}
                                << QStringList{"connectedGlobal", "asleep"};
        QTest::newRow("daemonStopped") << QStringList{"uplink", "stop"} << QStringList{"connectedGlobal", "unknown"};
        QTest::newRow("daemonBack") << QStringList{"uplink", "stop", "start"}
                                    << QStringList{"connectedGlobal", "unknown", "connectedGlobal"};
    }
    void followsTheDaemon()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, states);
        QCOMPARE(steps.size(), states.size());
        QVERIFY(connectClient());

        StatusBarWidgetState bar;
        bar.start();
        QStringList expectedStates{QStringLiteral("disconnected")};
        expectedStates += states;
        for (qsizetype i = 0; i < expectedStates.size(); ++i) {
            const QString &name = expectedStates.at(i);
            if (i > 0)
                QVERIFY2(runStep(steps.at(i - 1)), qPrintable(steps.at(i - 1)));
            const Expected shown = expected(name);
            QTRY_COMPARE_WITH_TIMEOUT(bar.lastWifiState(), shown.state, followMs);
            QCOMPARE(networkManagerStateName(bar.lastWifiState()), name);
            QCOMPARE(bar.wifiIcon(), shown.icon);
            QCOMPARE(bar.wifiColor(), shown.color);
            QCOMPARE(m_log.last(), QStringLiteral("########### new state: ") + name);
        }
    }

    // The daemon hangs (SIGSTOP) before the shell starts: libnm's first call
    // times out, and libnm never asks that daemon again by itself. The
    // indicator stays unknown, and once the daemon goes on (SIGCONT) it
    // follows it.
    void hungDaemonAtStart()
    {
        QVERIFY(RealNm::addUplink());
        QString pid;
        QVERIFY(RealNm::run({ QStringLiteral("pid") }, &pid));
        m_daemon = pid.trimmed().toInt();
        QVERIFY(m_daemon > 0);
        QCOMPARE(::kill(m_daemon, SIGSTOP), 0);

        StatusBarWidgetState bar;
        bar.start();
        QVERIFY(connectClient()); // after libnm's time-out
        QVERIFY(nm_client_get_nm_running(nmClient().client()));
        bar.updateWifiStatus();
        QCOMPARE(bar.lastWifiState(), NetworkManagerState::unknown);
        QCOMPARE(bar.wifiColor(), red);
        QVERIFY(m_log.isEmpty());

        QCOMPARE(::kill(std::exchange(m_daemon, 0), SIGCONT), 0);
        QTRY_COMPARE_WITH_TIMEOUT(bar.lastWifiState(), NetworkManagerState::connectedGlobal, followMs);
        QCOMPARE(bar.wifiColor(), green);
        QCOMPARE(m_log, QStringList { "########### new state: connectedGlobal" });
        QVERIFY(RealNm::stopDaemon());
        QTRY_COMPARE_WITH_TIMEOUT(bar.lastWifiState(), NetworkManagerState::unknown, followMs);
    }

    void cleanup()
    {
        // A stopped daemon would hold up the fixture's own shut-down.
        if (m_daemon > 0)
            ::kill(std::exchange(m_daemon, 0), SIGCONT);
    }

private:
    // libnm gives up on a daemon that does not answer after 25 s.
    static bool connectClient()
    {
        QSignalSpy ready(&nmClient(), &NetworkManagerClient::ready);
        nmClient().connectAsync();
        return nmClient().isReady() || ready.wait(followMs + 30000);
    }

    pid_t m_daemon = 0;
};

QTEST_GUILESS_MAIN(StatusBarRealNmTest)
#include "tst_statusbar_real_nm.moc"
