/*
 * Checks when Startup lets the shell appear: once the network client has connected, or after a
 * bounded wait when the daemon never answers. Both tests wait in the event loop and then look at
 * nmClient(), one expecting it ready and the other not, so each fits only one of the two bus
 * set-ups.
 */
#include "Diagnostics.h"
#include "NetworkManagerClient.h"
#include "Startup.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Runs on a private system bus: with-services.sh starts either the mocked
// NetworkManager or one that owns its name and never answers.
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
        // Sampled inside the signal, since the client could still connect between showShell and
        // the checks after wait(), which would hide a wrong order.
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
        // Works out as 1500 * 94 / 100 = 1410 ms, just under the 1425 ms of a timer that fires 5 %
        // early.
        QVERIFY(elapsed.elapsed() >= waitMs * 94 / 100); // coarse timers may fire up to 5 % early
        QCOMPARE(shown.count(), 1);
        QVERIFY(!nmClient().isReady());
        QCOMPARE(log.size(), 1);
        QVERIFY(log.first().startsWith(QStringLiteral("NetworkManager did not answer")));
        setDiagnosticSink({});
    }

private:
    QTemporaryDir m_dataHome;
};

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
