// With no connectivity manager on the bus: every call and property read
// fails with the bus's error, the streams stay silent, the proxy lives on.
#include "services/connectivity/ComOrvekConnectivityManager.h"
#include "support/BusProbe.h"

#include <QDBusConnection>
#include <QTest>
#include <optional>

// The tests need a running bus on which nobody owns the service's name. Outcomes arrive through
// callbacks and stream signals, so each test waits on the event loop before judging.
class ServiceAbsentTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(qEnvironmentVariableIsSet("DBUS_SYSTEM_BUS_ADDRESS"),
                 "run through sim/with-services.sh, never on the machine's system bus");
    }

    void callsFail_data()
    {
        QTest::addColumn<QString>("operation");
        // Four methods and two properties. The row name doubles as the member name expected in the
        // error.
        for (const char *operation :
             {"PairScale", "PairBiosensor", "UnpairScale", "UnpairBiosensor", "Biosensor", "Version"})
            QTest::newRow(operation) << operation;
    }

    void callsFail()
    {
        QFETCH(QString, operation);
        ComOrvekConnectivityManager proxy(QDBusConnection::systemBus(), ComOrvekConnectivityManager::defaultPath);
        // Stays empty until a callback reports a failure, which keeps "no answer yet" apart from
        // both outcomes.
        std::optional<ConnectivityError> error;
        bool succeeded = false;
        // The casts to void give both branches of the conditional one type.
        auto onBool = [&](const ConnectivityResult<bool> &r) { r.ok() ? void(succeeded = true) : void(error = r.error()); };
        if (operation == "PairScale")
            proxy.callPairScale("id", nullptr, onBool);
        else if (operation == "PairBiosensor")
            proxy.callPairBiosensor("id", nullptr, onBool);
        else if (operation == "UnpairScale")
            proxy.callUnpairScale(nullptr, onBool);
        else if (operation == "UnpairBiosensor")
            proxy.callUnpairBiosensor(nullptr, onBool);
        else if (operation == "Biosensor")
            proxy.getBiosensor(nullptr, [&](const ConnectivityResult<QList<BiosensorRecord>> &r) {
                r.ok() ? void(succeeded = true) : void(error = r.error());
            });
        else
            proxy.getVersion(nullptr, [&](const ConnectivityResult<QString> &r) {
                r.ok() ? void(succeeded = true) : void(error = r.error());
            });
        // Waits for either outcome, so an unexpected success fails at the next check instead of
        // running into the timeout.
        QTRY_VERIFY(error.has_value() || succeeded);
        QVERIFY(!succeeded);
        // Reading through the optional is valid here: the wait has ended and success is ruled out,
        // so an error was stored.
        QCOMPARE(error->kind, ConnectivityError::Kind::DBus);
        QCOMPARE(error->name, QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"));
        // Properties are reported under the service's own interface too, for example
        // "com.Orvek.Connectivity.Manager.Version".
        QCOMPARE(error->member, "com.Orvek.Connectivity.Manager." + operation);
    }

    void streamsStaySilent()
    {
        ComOrvekConnectivityManager proxy(QDBusConnection::systemBus(), ComOrvekConnectivityManager::defaultPath);
        // Counts deliveries and failures together, since silence means neither.
        int events = 0;
        for (SignalStreamBase *stream : std::initializer_list<SignalStreamBase *>{
                 proxy.availableBiosensors, proxy.availableScales, proxy.biosensorHealth, proxy.scaleData,
                 proxy.scaleHealth}) {
            connect(stream, &SignalStreamBase::delivered, this, [&events] { ++events; });
            connect(stream, &SignalStreamBase::failed, this, [&events] { ++events; });
        }
        // An empty owner proves absence only once the proxy knows the answer, hence this wait
        // before the comparison.
        QTRY_VERIFY(proxy.serviceOwnerKnown());
        QCOMPARE(proxy.serviceOwner(), QString());

        // Someone who does not own the name cannot speak for the service.
        QVERIFY(BusProbe::cm({"emit", "ScaleHealth", "3", "--foreign"}));
        // The same foreign sender with a string as payload: it must not surface as a failure
        // either.
        QVERIFY(BusProbe::cm({"emit", "ScaleHealth", "--signature", "s", "x", "--foreign"}));
        // Comes before the count is read, as zero would mean little while the signals might still
        // be on their way.
        QVERIFY(BusProbe::roundTrip());
        QCOMPARE(events, 0);
    }
};

QTEST_GUILESS_MAIN(ServiceAbsentTest)
#include "ServiceAbsentTest.moc"
