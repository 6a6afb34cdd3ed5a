// The two start-up variants of the harness: NetworkManager absent
// (--no-nm) and present but never answering (--hung-nm).
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QTest>

#include <NetworkManager.h>

namespace {

struct ClientInit
{
    NMClient *client = nullptr;
    bool done = false;
};

// No GError is requested, so a failure shows only as a null client; done is set either way and
// ends the wait.
void onClientReady(GObject *, GAsyncResult *result, gpointer data)
{
    auto *init = static_cast<ClientInit *>(data);
    init->client = nm_client_new_finish(result, nullptr);
    init->done = true;
}

// Asks over plain D-Bus, without libnm, so the error type seen is that of the bus call itself. The
// call is asynchronous and the caller picks how long it may stay unanswered.
QDBusPendingCall askNetworkManagerVersion(int timeoutMs)
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.NetworkManager"), QStringLiteral("/org/freedesktop/NetworkManager"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.freedesktop.NetworkManager") << QStringLiteral("Version");
    return QDBusConnection::systemBus().asyncCall(get, timeoutMs);
}

} // namespace

class NmAbsentTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(qEnvironmentVariableIsSet("DBUS_SYSTEM_BUS_ADDRESS"),
                 "run through sim/with-services.sh, never on the machine's system bus");
        // Without a bus connection the calls below would fail for another reason than the state of
        // NetworkManager.
        QVERIFY(QDBusConnection::systemBus().isConnected());
    }

    // --no-nm: libnm starts with NetworkManager not running; calls fail at once.
    void nmAbsent()
    {
        ClientInit init;
        nm_client_new_async(nullptr, onClientReady, &init);
        QTRY_VERIFY_WITH_TIMEOUT(init.done, 30000);
        QVERIFY(init.client);
        QVERIFY(!nm_client_get_nm_running(init.client));
        g_object_unref(init.client);

        QDBusPendingCallWatcher watcher(askNetworkManagerVersion(5000));
        QTRY_VERIFY(watcher.isFinished());
        QVERIFY(watcher.isError());
        // ServiceUnknown is the bus's own answer for a name without an owner. A call that ran out
        // its 5000 ms would give NoReply, so the type also shows that the failure was not a
        // timeout.
        QCOMPARE(watcher.error().type(), QDBusError::ServiceUnknown);
    }

    // --hung-nm: the name is owned, but nothing is ever answered.
    void nmHung()
    {
        // Here the 700 ms limit must expire, which QtDBus reports as NoReply. The 30 seconds below
        // only leave room for a slow machine.
        QDBusPendingCallWatcher watcher(askNetworkManagerVersion(700));
        QTRY_VERIFY_WITH_TIMEOUT(watcher.isFinished(), 30000);
        QVERIFY(watcher.isError());
        QCOMPARE(watcher.error().type(), QDBusError::NoReply);
    }
};

QTEST_GUILESS_MAIN(NmAbsentTest)
#include "NmAbsentTest.moc"
