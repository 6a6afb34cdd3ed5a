#include "app/Startup.h"
#include "core/Diagnostics.h"
#include "features/settings/wifi/WifiWidgetState.h"
#include "features/statusbar/StatusBarWidgetState.h"
#include "features/statusbar/WifiConnectivityIcon.h"
#include "services/networkmanager/NetworkManagerClient.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

bool nmSim(const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QStringLiteral(ORVEK_SOURCE_DIR "/sim/nm-sim"), arguments);
    const bool ok = process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit
                    && process.exitCode() == 0;
    if (!ok)
        qWarning() << "nm-sim" << arguments << "failed";
    return ok;
}

} // namespace

// Runs on a private system bus: with-services.sh starts the mocked
// NetworkManager, one that owns its name and never answers, or none.
class TestStartup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(qEnvironmentVariableIsSet("DBUS_SYSTEM_BUS_ADDRESS"));
        qputenv("XDG_DATA_HOME", m_dataHome.path().toUtf8());
    }

    void waitsForNetworkManager()
    {
        Startup startup(20000);
        QSignalSpy shown(&startup, &Startup::showShell);
        bool clientReadyWhenShown = false;
        connect(&startup, &Startup::showShell, this, [&] { clientReadyWhenShown = nmClient().isReady(); });

        startup.run();
        QVERIFY2(!startup.isDone(), "nothing may be shown before the client has connected");
        QVERIFY(shown.wait(20000));
        QCOMPARE(shown.count(), 1);
        QVERIFY(clientReadyWhenShown);
    }

    void boundedWaitForHungNetworkManager()
    {
        QStringList log;
        setDiagnosticSink([&](const QString &line) { log << line; });
        constexpr int waitMs = 1500;
        Startup startup(waitMs);
        QSignalSpy shown(&startup, &Startup::showShell);
        QElapsedTimer elapsed;
        elapsed.start();
        startup.run();
        QVERIFY(!startup.isDone());
        QVERIFY(shown.wait(20000));
        QVERIFY(elapsed.elapsed() >= waitMs * 94 / 100); // coarse timers may fire up to 5 % early
        QCOMPARE(shown.count(), 1);
        QVERIFY(!nmClient().isReady());
        QCOMPARE(log.size(), 1);
        QVERIFY(log.first().startsWith(QStringLiteral("NetworkManager did not answer")));
        setDiagnosticSink({});
    }

    // NetworkManager missing or hung at start, or gone after it: once it runs
    // (again), the status bar and the Wi-Fi page see it. Each row runs on
    // services started to match (tests/shell/CMakeLists.txt).
    void networkManagerComesLater_data()
    {
        QTest::addColumn<QStringList>("before"); // nm-sim commands once the shell shows
        QTest::addColumn<QStringList>("start");
        QTest::addColumn<bool>("readyAtShow");
        QTest::addColumn<int>("earlyPageView"); // a Wi-Fi page opened before NetworkManager ran
        QTest::addColumn<bool>("late");         // the client connected after the shell showed
        // libnm creates the client at once and waits for NetworkManager itself;
        // an open page looked at the devices once, before it came.
        QTest::newRow("absent") << QStringList {} << QStringList { "start" } << true
                                << int(WifiWidgetState::Unavailable) << false;
        // Creation moves to the process that takes the name over; the hung
        // owner's call times out later and must change nothing.
        QTest::newRow("hung") << QStringList {} << QStringList { "start", "--replace" } << false
                              << int(WifiWidgetState::Lists) << true;
        QTest::newRow("restarted") << QStringList { "stop" } << QStringList { "start" } << true
                                   << int(WifiWidgetState::Lists) << false;
    }

    void networkManagerComesLater()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, start);
        QFETCH(bool, readyAtShow);
        QFETCH(int, earlyPageView);
        QFETCH(bool, late);
        QStringList log;
        setDiagnosticSink([&](const QString &line) { log << line; });
        NetworkManagerClient &nm = nmClient();
        QSignalSpy ready(&nm, &NetworkManagerClient::ready);
        QSignalSpy failed(&nm, &NetworkManagerClient::failed);
        QElapsedTimer sinceStart;
        sinceStart.start();

        constexpr int waitMs = 1500;
        Startup startup(waitMs);
        QSignalSpy shown(&startup, &Startup::showShell);
        startup.run();
        QVERIFY(startup.isDone() || shown.wait(20000));
        QCOMPARE(nm.isReady(), readyAtShow);

        StatusBarWidgetState bar;
        bar.start();
        auto earlyPage = std::make_unique<WifiWidgetState>();
        earlyPage->open();
        for (const QString &command : before)
            QVERIFY(nmSim({ command }));
        QTRY_COMPARE_WITH_TIMEOUT(bar.lastWifiState(), NetworkManagerState::unknown,
                                  2 * StatusBarWidgetState::wifiPollMs + 1000);

        QVERIFY(nmSim(start));
        QTRY_COMPARE_WITH_TIMEOUT(bar.lastWifiState(), NetworkManagerState::connectedGlobal, 20000);
        QVERIFY(nm.isReady());
        QVERIFY(!nm.firstWirelessDevice().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(int(earlyPage->view()), earlyPageView, 30000);
        earlyPage.reset(); // one page at a time, as in the shell: their scans would collide
        WifiWidgetState page;
        page.open();
        QCOMPARE(page.view(), WifiWidgetState::Lists);
        QTRY_VERIFY_WITH_TIMEOUT(page.availableNetworks().size() >= 3, 30000); // scanned on the new instance
        QTRY_COMPARE_WITH_TIMEOUT(page.savedNetworks(), QStringList { "OrvekHome" }, 30000);

        if (late) {
            // libnm's calls time out after 25 s; past that, the hung owner's
            // unanswered call has ended.
            QVERIFY(!QTest::qWaitFor([&] { return ready.count() > 1 || !failed.isEmpty(); },
                                     std::max(0, 27000 - int(sinceStart.elapsed()))));
            QCOMPARE(bar.lastWifiState(), NetworkManagerState::connectedGlobal);
            QVERIFY(!nm.firstWirelessDevice().isEmpty());
        }
        QCOMPARE(ready.count(), 1);
        QVERIFY(failed.isEmpty());
        const QStringList lateLines =
            log.filter(QRegularExpression(QStringLiteral("^NetworkManager client connected late, \\d+ ms after start-up\\.$")));
        QCOMPARE(lateLines.size(), late ? 1 : 0);
        setDiagnosticSink({});
    }

private:
    QTemporaryDir m_dataHome;
};

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
