// The connectivity manager proxy against the stand-in service: typed
// streams, signature and sender checks, one match rule per stream, calls
// and property reads with their reply checks.
#include "core/Diagnostics.h"
#include "core/OutsideText.h"
#include "services/connectivity/ComOrvekConnectivityManager.h"
#include "services/connectivity/ConnectivityDemarshal.h"
#include "services/connectivity/OrvekConnManager.h"
#include "support/BusProbe.h"

#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QTest>
#include <memory>
#include <optional>

using BusProbe::cm;

namespace {

// Everything one listener of a stream receives.
template <typename Signal>
struct Recorder : QObject
{
    // One entry for each delivered signal, in the order of arrival.
    QList<Signal> data;
    QList<ConnectivitySignalError> errors;

    // The type of the stream decides Signal, so tests can write Recorder without it. The recorder
    // is also the context of both callbacks, which hold its address, so they must not outlive it.
    explicit Recorder(SignalStream<Signal> *stream)
    {
        stream->listen(this, [this](const Signal &signal) { data.append(signal); });
        stream->listenErrors(this, [this](const ConnectivitySignalError &error) { errors.append(error); });
    }
};

// Holds the answer to one asynchronous call. The result is empty until the callback has run, which
// is what the tests wait for. The callback keeps the address of this object, so the object has to
// live until the answer is in.
template <typename T>
struct Outcome
{
    std::optional<ConnectivityResult<T>> result;
    std::function<void(const ConnectivityResult<T> &)> callback()
    {
        return [this](const ConnectivityResult<T> &r) { result.emplace(r); };
    }
    // For failure messages ("" while there is no error).
    QString problem() const { return result && !result->ok() ? result->error().text() : QString(); }
};

} // namespace

class ConnectivityClientTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ComOrvekConnectivityManager> m_proxy;

    // Listening makes the proxy follow the service's owner; signals are only
    // taken from it once it is known.
    bool ownerKnown() const { return m_proxy->serviceOwnerKnown() && !m_proxy->serviceOwner().isEmpty(); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(qEnvironmentVariableIsSet("DBUS_SYSTEM_BUS_ADDRESS"),
                 "run through sim/with-services.sh, never on the machine's system bus");
        QVERIFY(QDBusConnection::systemBus().isConnected());
    }

    void init()
    {
        // One service for the whole run: back to its start state.
        QVERIFY(cm({"reset"}));
        // A new proxy for each test, so its streams start without listeners.
        m_proxy = std::make_unique<ComOrvekConnectivityManager>(QDBusConnection::systemBus(),
                                                                ComOrvekConnectivityManager::defaultPath);
    }

    // The recorders are locals of the test function and so are gone before the streams they
    // listened to.
    void cleanup() { m_proxy.reset(); }

    void deliversTypedBodies()
    {
        Recorder scales(m_proxy->availableScales);
        Recorder biosensors(m_proxy->availableBiosensors);
        Recorder bioHealth(m_proxy->biosensorHealth);
        Recorder data(m_proxy->scaleData);
        Recorder health(m_proxy->scaleHealth);
        QTRY_VERIFY(ownerKnown());

        // Each device is given as name=id. The accent shows that text beyond ASCII arrives
        // unchanged.
        QVERIFY(cm({"emit", "AvailableScales", "Scale S2=C4:7F:51:0A:11:02", "Café Scale=id-2"}));
        // No devices at all: an empty list is data, not an error.
        QVERIFY(cm({"emit", "AvailableBiosensors"}));
        QVERIFY(cm({"emit", "BiosensorHealth", "8"}));
        QVERIFY(cm({"emit", "ScaleData", "72.5", "1", "65533", "true", "false"}));
        QVERIFY(cm({"emit", "ScaleHealth", "5"}));
        // ScaleHealth was emitted last, and signals from one sender arrive in order, so once it is
        // here the other streams can be checked without waiting.
        QTRY_COMPARE(health.data.size(), 1);

        QCOMPARE(scales.data.size(), 1);
        QCOMPARE(scales.data[0].body(), (QList<AvailableDevice>{{"Scale S2", "C4:7F:51:0A:11:02"},
                                                               {QStringLiteral("Café Scale"), "id-2"}}));
        QCOMPARE(scales.data[0].member(), QStringLiteral("AvailableScales"));
        QCOMPARE(scales.data[0].interface(), ComOrvekConnectivityManager::interfaceName);
        QCOMPARE(scales.data[0].path(), ComOrvekConnectivityManager::defaultPath);
        // The sender in a signal is the unique name of the connection, which is what
        // serviceOwner() has to hold, not the well-known service name.
        QCOMPARE(scales.data[0].sender(), m_proxy->serviceOwner());
        QCOMPARE(biosensors.data.size(), 1);
        QVERIFY(biosensors.data[0].body().isEmpty());
        QCOMPARE(bioHealth.data.size(), 1);
        QCOMPARE(bioHealth.data[0].body(), 8u);
        QCOMPARE(biosensorStatusFromCode(bioHealth.data[0].body()), biosensorStatus::deviceLost);
        QCOMPARE(data.data.size(), 1);
        // The 65533 emitted above is the raw value of ScaleReading::badContact.
        QCOMPARE(data.data[0].body(), (ScaleReading{72.5, 1, ScaleReading::badContact, true, false}));
        QCOMPARE(health.data[0].body(), 5u);
        QCOMPARE(scaleStatusFromCode(health.data[0].body()), scaleStatus::paired);
        // No stream may have reported an error beside its data.
        for (int errors : {scales.errors.size(), biosensors.errors.size(), bioHealth.errors.size(),
                           data.errors.size(), health.errors.size()})
            QCOMPARE(errors, 0);
    }

    // A peer's texts and lists are cut where they are read, each cut one
    // line in the log, so no model ever holds a megabyte of name.
    void peersTextsAndListsAreBounded_data()
    {
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<int>("devices");
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<QString>("firstId");
        QTest::addColumn<QStringList>("lines");

        // 1 << 20 is 1048576, the length named in the expected log lines.
        const QString megabyteName = QString(1 << 20, QLatin1Char('n'));
        const QString megabyteId = QString(1 << 20, QLatin1Char('i'));
        // 255 characters and an emoji that would be cut in half.
        const QString emojiName = QString(255, QLatin1Char('e')) + QStringLiteral("📶📶");
        const int max = int(OutsideText::maxLength);
        QTest::newRow("a megabyte of name and of id")
            << QStringList { "emit", "AvailableScales", megabyteName + "=" + megabyteId } << 1
            << megabyteName.left(max) << megabyteId.left(max)
            << QStringList { "device name cut from 1048576 to 256 characters",
                             "device id cut from 1048576 to 256 characters" };
        // Exactly at the limit nothing is cut and nothing is logged.
        QTest::newRow("the longest name and id whole")
            << QStringList { "emit", "AvailableScales", megabyteName.left(max) + "=" + megabyteId.left(max) } << 1
            << megabyteName.left(max) << megabyteId.left(max) << QStringList {};
        // Lengths count UTF-16 units, and this emoji takes two: 255 + 2 * 2 = 259. A cut at 256
        // would keep half of the first emoji, so the text ends at 255.
        QTest::newRow("an emoji across the end goes whole")
            << QStringList { "emit", "AvailableScales", emojiName + "=id" } << 1 << emojiName.left(255)
            << QStringLiteral("id") << QStringList { "device name cut from 259 to 255 characters" };
        // One more than the limit gives a list of exactly maxDevices and a single line, however
        // many are left out.
        QTest::newRow("one device too many")
            << QStringList { "advertise", "scales", "--count", QString::number(ConnectivityDemarshal::maxDevices + 1) }
            << int(ConnectivityDemarshal::maxDevices) << QStringLiteral("Orvek Scale 1")
            << QStringLiteral("C4:7F:51:00:00:01")
            << QStringList { QStringLiteral("device list cut at %1 devices; the rest left out")
                                 .arg(ConnectivityDemarshal::maxDevices) };
        QTest::newRow("the longest list whole")
            << QStringList { "advertise", "scales", "--count", QString::number(ConnectivityDemarshal::maxDevices) }
            << int(ConnectivityDemarshal::maxDevices) << QStringLiteral("Orvek Scale 1")
            << QStringLiteral("C4:7F:51:00:00:01") << QStringList {};
    }
    void peersTextsAndListsAreBounded()
    {
        QFETCH(QStringList, command);
        QFETCH(int, devices);
        QFETCH(QString, firstName);
        QFETCH(QString, firstId);
        QFETCH(QStringList, lines);

        QStringList logged;
        setDiagnosticSink([&logged](const QString &line) { logged.append(line); });
        Recorder scales(m_proxy->availableScales);
        // Longer than the 5 s that QTRY_VERIFY allows by default, as the rows send a megabyte of
        // text or a full list.
        QTRY_VERIFY_WITH_TIMEOUT(ownerKnown(), 30000);
        QVERIFY(cm(command));
        QTRY_COMPARE_WITH_TIMEOUT(scales.data.size(), 1, 30000);
        // Read while the sink is still set, so that a line logged by reading would be caught too.
        const QList<AvailableDevice> body = scales.data[0].body();
        // The sink refers to the local list, so it is removed before the comparisons, which leave
        // the function at once when they fail.
        setDiagnosticSink({});
        QCOMPARE(body.size(), devices);
        QCOMPARE(body[0].deviceName, firstName);
        QCOMPARE(body[0].deviceId, firstId);
        QCOMPARE(logged, lines);
    }

    void versionIsBounded()
    {
        QVERIFY(cm({ "set-version", QString(1000, QLatin1Char('9')) }));
        QStringList logged;
        setDiagnosticSink([&logged](const QString &line) { logged.append(line); });
        Outcome<QString> outcome;
        m_proxy->getVersion(nullptr, outcome.callback());
        QTRY_VERIFY_WITH_TIMEOUT(outcome.result.has_value(), 30000);
        setDiagnosticSink({});
        QVERIFY2(outcome.result->ok(), qPrintable(outcome.problem()));
        // The same limit holds for a property: of 1000 digits the first 256 stay, and one line
        // tells of the cut.
        QCOMPARE(outcome.result->value(), QString(OutsideText::maxLength, QLatin1Char('9')));
        QCOMPARE(logged, QStringList { "service version cut from 1000 to 256 characters" });
    }

    void wrongSignatureIsAnErrorEvent_data()
    {
        QTest::addColumn<QStringList>("wrong");
        QTest::addColumn<QString>("receivedSignature");
        QTest::addColumn<QVariantList>("values");

        QTest::newRow("ScaleHealth as a string")
            << QStringList{"emit", "ScaleHealth", "--signature", "s", "hello"} << "s" << QVariantList{"hello"};
        // An int32 has the size of the expected uint32 and the value would fit, yet the type alone
        // makes it an error: nothing is converted.
        QTest::newRow("ScaleHealth as int32")
            << QStringList{"emit", "ScaleHealth", "--signature", "i", "3"} << "i" << QVariantList{3};
        // The first argument would do by itself, but the signature is compared as a whole, and the
        // error keeps both values.
        QTest::newRow("ScaleHealth with two codes")
            << QStringList{"emit", "ScaleHealth", "--signature", "uu", "3", "1"} << "uu" << QVariantList{3u, 1u};
        QTest::newRow("ScaleHealth without argument")
            << QStringList{"emit", "ScaleHealth", "--signature", ""} << "" << QVariantList{};
    }

    // The stream stays open: the next well-formed signal is data again.
    void wrongSignatureIsAnErrorEvent()
    {
        QFETCH(QStringList, wrong);
        QFETCH(QString, receivedSignature);
        QFETCH(QVariantList, values);

        Recorder health(m_proxy->scaleHealth);
        QTRY_VERIFY(ownerKnown());
        QVERIFY(cm(wrong));
        QTRY_COMPARE(health.errors.size(), 1);
        // The rejected signal must not reach the data listener as well.
        QVERIFY(health.data.isEmpty());
        const ConnectivitySignalError error = health.errors[0];
        QCOMPARE(error.name, QStringLiteral("com.Orvek.Connectivity.Manager.ScaleHealth"));
        QCOMPARE(error.expectedSignature, QStringLiteral("u"));
        QCOMPARE(error.signature, receivedSignature);
        QCOMPARE(error.values, values);
        QVERIFY(error.text().contains(error.name));

        QVERIFY(cm({"emit", "ScaleHealth", "3"}));
        QTRY_COMPARE(health.data.size(), 1);
        QCOMPARE(health.data[0].body(), 3u);
        // Still the one error from before, so the good signal was not reported twice.
        QCOMPARE(health.errors.size(), 1);
    }

    void wrongSignatureOnTheOtherStreams_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QStringList>("wrong");
        QTest::addColumn<QStringList>("good");
        // The same five fields as in a good signal, but sent as five arguments instead of one
        // structure.
        QTest::newRow("ScaleData flat") << "ScaleData"
                                        << QStringList{"--signature", "duqbb", "70.1", "1", "0", "true", "true"}
                                        << QStringList{"70.1", "1", "0", "true", "true"};
        QTest::newRow("AvailableScales as strings") << "AvailableScales"
                                                    << QStringList{"--signature", "as", "[\"a\"]"}
                                                    << QStringList{"A=1"};
        QTest::newRow("BiosensorHealth as byte") << "BiosensorHealth"
                                                 << QStringList{"--signature", "y", "3"} << QStringList{"3"};
        // Three texts for each entry where a device has two, its name and its id.
        QTest::newRow("AvailableBiosensors as a(sss)")
            << "AvailableBiosensors" << QStringList{"--signature", "a(sss)", "[[\"a\",\"b\",\"c\"]]"}
            << QStringList{"Band=1"};
    }

    // The streams have different signal types, so this test works on their common base and only
    // counts deliveries instead of using Recorder.
    void wrongSignatureOnTheOtherStreams()
    {
        QFETCH(QString, member);
        QFETCH(QStringList, wrong);
        QFETCH(QStringList, good);

        SignalStreamBase *stream = nullptr;
        for (SignalStreamBase *s : std::initializer_list<SignalStreamBase *>{
                 m_proxy->availableBiosensors, m_proxy->availableScales, m_proxy->biosensorHealth,
                 m_proxy->scaleData, m_proxy->scaleHealth})
            if (s->member() == member)
                stream = s;
        // A row whose member matches no stream stops here instead of using a null pointer.
        QVERIFY(stream);
        int data = 0;
        QList<ConnectivitySignalError> errors;
        connect(stream, &SignalStreamBase::delivered, this, [&data] { ++data; });
        connect(stream, &SignalStreamBase::failed, this,
                [&errors](const ConnectivitySignalError &e) { errors.append(e); });
        QTRY_VERIFY(ownerKnown());

        QVERIFY(cm(QStringList{"emit", member} + wrong));
        QVERIFY(cm(QStringList{"emit", member} + good));
        // The good signal was sent after the wrong one, so its arrival shows that both have been
        // handled.
        QTRY_COMPARE(data, 1);
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors[0].name, "com.Orvek.Connectivity.Manager." + member);
        // The callbacks refer to locals of this function, while the test object they are connected
        // to lives on.
        disconnect(stream, nullptr, this, nullptr);
    }

    void signalsNotFromTheServiceAreDropped_data()
    {
        QTest::addColumn<QStringList>("stray");
        QTest::newRow("sender not owning the name") << QStringList{"--foreign"};
        QTest::newRow("another object path") << QStringList{"--path", "/com/Orvek/Connectivity/Other"};
        QTest::newRow("another path, not the owner")
            << QStringList{"--foreign", "--path", "/com/Orvek/Connectivity/Manager/Sub"};
    }

    void signalsNotFromTheServiceAreDropped()
    {
        QFETCH(QStringList, stray);
        Recorder data(m_proxy->scaleData);
        QTRY_VERIFY(ownerKnown());

        // The weight 99.9 differs from the 12.25 of the genuine signal, so the value shows which
        // of them came through.
        QVERIFY(cm(QStringList{"emit", "ScaleData", "99.9", "1", "0", "true", "true"} + stray));
        // Stray with a wrong signature: not even an error event.
        QVERIFY(cm(QStringList{"emit", "ScaleData", "--signature", "s", "junk"} + stray));
        QVERIFY(cm({"emit", "ScaleData", "12.25", "0", "0", "false", "false"}));
        QTRY_COMPARE(data.data.size(), 1);
        // The strays may come from another connection, and order holds only for one sender. The
        // count is therefore taken again after a round trip, when a late stray would show.
        QVERIFY(BusProbe::roundTrip());
        QCOMPARE(data.data.size(), 1);
        QCOMPARE(data.data[0].body().weight, 12.25);
        QVERIFY(data.errors.isEmpty());
    }

    void twoListenersShareOneMatchRule()
    {
        // Start following the owner through another stream first, so that
        // only scaleHealth's own rule is counted below.
        Recorder other(m_proxy->biosensorHealth);
        QTRY_VERIFY(ownerKnown());
        const int before = BusProbe::matchRules();
        // Without a count from the bus the comparisons below would prove nothing.
        QVERIFY2(before > 0, "the bus does not report match rules");
        // A stream asks the bus for its signals only when somebody listens.
        QVERIFY(!m_proxy->scaleHealth->isSubscribed());

        Recorder first(m_proxy->scaleHealth);
        // Gives the bus time to take in the new rule before the rules are counted.
        QVERIFY(BusProbe::roundTrip());
        QCOMPARE(BusProbe::matchRules(), before + 1);
        Recorder second(m_proxy->scaleHealth);
        QVERIFY(BusProbe::roundTrip());
        // Still one more than before: the second listener uses the rule of the first.
        QCOMPARE(BusProbe::matchRules(), before + 1);

        QVERIFY(cm({"emit", "ScaleHealth", "3"}));
        QTRY_COMPARE(first.data.size(), 1);
        QTRY_COMPARE(second.data.size(), 1);
        QCOMPARE(first.data[0].body(), 3u);
        QCOMPARE(second.data[0].body(), 3u);
        // A signal goes only to the stream of its own member.
        QVERIFY(other.data.isEmpty());
    }

    void listenersLeavingKeepTheRule()
    {
        Recorder other(m_proxy->biosensorHealth);
        QTRY_VERIFY(ownerKnown());
        {
            // Destroyed at the closing brace. The rule it brought stays with the stream, so the
            // count taken afterwards already includes it and the next listener adds none.
            Recorder gone(m_proxy->scaleHealth);
        }
        QVERIFY(BusProbe::roundTrip());
        const int rules = BusProbe::matchRules();
        Recorder late(m_proxy->scaleHealth);
        QVERIFY(BusProbe::roundTrip());
        QCOMPARE(BusProbe::matchRules(), rules);
        QVERIFY(m_proxy->scaleHealth->isSubscribed());
    }

    void lateListenerMissesEarlierSignals()
    {
        Recorder early(m_proxy->scaleHealth);
        QTRY_VERIFY(ownerKnown());
        QVERIFY(cm({"emit", "ScaleHealth", "1"}));
        QTRY_COMPARE(early.data.size(), 1);

        Recorder late(m_proxy->scaleHealth);
        // An earlier signal passed on late would have arrived by now.
        QVERIFY(BusProbe::roundTrip());
        QVERIFY(late.data.isEmpty());
        QVERIFY(cm({"emit", "ScaleHealth", "2"}));
        QTRY_COMPARE(late.data.size(), 1);
        QCOMPARE(late.data[0].body(), 2u);
        // The early listener has both signals, the late one only the second.
        QTRY_COMPARE(early.data.size(), 2);
    }

    // The signal is emitted before anything listens. It is neither kept nor fetched when a
    // listener comes, even after the owner is known.
    void streamWithoutListenerReceivesNothing()
    {
        QVERIFY(cm({"emit", "ScaleData", "50", "1", "0", "true", "true"}));
        Recorder data(m_proxy->scaleData);
        QTRY_VERIFY(ownerKnown());
        QVERIFY(BusProbe::roundTrip());
        QVERIFY(data.data.isEmpty());
    }

    void unpairScaleSendsNoArgumentsAndReturnsTheBoolean_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("expected");
        QTest::newRow("true") << "true" << true;
        QTest::newRow("false") << "false" << false;
    }

    // A reply of false is a successful call with the value false, which is why ok() and value()
    // are checked apart.
    void unpairScaleSendsNoArgumentsAndReturnsTheBoolean()
    {
        QFETCH(QString, mode);
        QFETCH(bool, expected);
        QVERIFY(cm({"reply", "UnpairScale", mode}));
        Outcome<bool> outcome;
        m_proxy->callUnpairScale(nullptr, outcome.callback());
        QTRY_VERIFY(outcome.result.has_value());
        QVERIFY2(outcome.result->ok(), qPrintable(outcome.problem()));
        QCOMPARE(outcome.result->value(), expected);

        QString calls;
        QVERIFY(cm({"calls", "UnpairScale"}, &calls));
        // Trimmed first, because the final newline would otherwise give an empty second line.
        const QStringList lines = calls.trimmed().split('\n');
        QCOMPARE(lines.size(), 1);
        // The empty brackets show a call without arguments. The space before the name keeps a
        // longer name with the same ending from matching.
        QVERIFY2(lines[0].endsWith(" UnpairScale []"), qPrintable(lines[0]));
    }

    void pairingSendsTheDeviceId_data()
    {
        QTest::addColumn<QString>("member");
        QTest::newRow("PairScale") << "PairScale";
        QTest::newRow("PairBiosensor") << "PairBiosensor";
    }

    void pairingSendsTheDeviceId()
    {
        QFETCH(QString, member);
        Outcome<bool> outcome;
        const QString id = QStringLiteral("C4:7F:51:0A:11:02");
        if (member == "PairScale")
            m_proxy->callPairScale(id, nullptr, outcome.callback());
        else
            m_proxy->callPairBiosensor(id, nullptr, outcome.callback());
        QTRY_VERIFY(outcome.result.has_value());
        QVERIFY(outcome.result->ok());
        QCOMPARE(outcome.result->value(), true);
        QString calls;
        QVERIFY(cm({"calls", member}, &calls));
        // The entry ends in the method and its arguments, as in PairScale ["C4:7F:51:0A:11:02"].
        QVERIFY2(calls.trimmed().endsWith(member + " [\"" + id + "\"]"), qPrintable(calls));
    }

    void pairingIsFollowedByHealth()
    {
        Recorder health(m_proxy->scaleHealth);
        QTRY_VERIFY(ownerKnown());
        Outcome<bool> outcome;
        m_proxy->callPairScale(QStringLiteral("C4:7F:51:0A:11:02"), nullptr, outcome.callback());
        QTRY_VERIFY(outcome.result.has_value());
        // One pairing brings two health signals, first paired and then idle, and the second may
        // take a while, so the wait is longer than the default.
        QTRY_COMPARE_WITH_TIMEOUT(health.data.size(), 2, 30000);
        QCOMPARE(scaleStatusFromCode(health.data[0].body()), scaleStatus::paired);
        QCOMPARE(scaleStatusFromCode(health.data[1].body()), scaleStatus::idle);
    }

    void badRepliesFailNamingTheMethod_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("errorName");
        // Four methods with two bad replies each give eight rows. The error name stays empty for
        // the string reply, as the test compares it only for an error sent by the service.
        for (const char *member : {"PairScale", "PairBiosensor", "UnpairScale", "UnpairBiosensor"}) {
            QTest::addRow("%s string reply", member)
                << member << "string" << int(ConnectivityError::Kind::ReplySignature) << QString();
            QTest::addRow("%s error reply", member)
                << member << "error" << int(ConnectivityError::Kind::DBus)
                << "com.Orvek.Connectivity.Manager.Error.Failed";
        }
    }

    void badRepliesFailNamingTheMethod()
    {
        QFETCH(QString, member);
        QFETCH(QString, mode);
        QFETCH(int, kind);
        QFETCH(QString, errorName);
        QVERIFY(cm({"reply", member, mode}));

        Outcome<bool> outcome;
        if (member == "PairScale")
            m_proxy->callPairScale("id", nullptr, outcome.callback());
        else if (member == "PairBiosensor")
            m_proxy->callPairBiosensor("id", nullptr, outcome.callback());
        else if (member == "UnpairScale")
            m_proxy->callUnpairScale(nullptr, outcome.callback());
        else
            m_proxy->callUnpairBiosensor(nullptr, outcome.callback());
        QTRY_VERIFY(outcome.result.has_value());
        QVERIFY(!outcome.result->ok());
        const ConnectivityError error = outcome.result->error();
        QCOMPARE(int(error.kind), kind);
        QCOMPARE(error.member, "com.Orvek.Connectivity.Manager." + member);
        QVERIFY(error.text().contains(error.member));
        // The text "true" is not taken for the boolean. The error keeps the value as received, and
        // its message names the signature that came.
        if (error.kind == ConnectivityError::Kind::ReplySignature) {
            QCOMPARE(error.values, QVariantList{QStringLiteral("true")});
            QVERIFY(error.message.contains("\"s\""));
        } else {
            QCOMPARE(error.name, errorName);
        }
    }

    // A pairing call given a time-out fails with NoReply when it runs out,
    // long before the bus's default of 25 s.
    void unansweredCallEndsAtItsTimeout()
    {
        QVERIFY(cm({"reply", "PairScale", "never"}));
        Outcome<bool> outcome;
        QElapsedTimer sinceCall;
        // Started before the call, so the measured time covers all of it.
        sinceCall.start();
        m_proxy->callPairScale("id", nullptr, outcome.callback(), 500);
        QTRY_VERIFY_WITH_TIMEOUT(outcome.result.has_value(), 30000);
        QVERIFY(!outcome.result->ok());
        QCOMPARE(outcome.result->error().name, QStringLiteral("org.freedesktop.DBus.Error.NoReply"));
        // The call is given 500 ms. The limit of 15 s leaves room for a loaded machine and still
        // lies clearly below the default of 25 s, so a time-out that was ignored would show.
        QVERIFY2(sinceCall.elapsed() < 15000, qPrintable(QString::number(sinceCall.elapsed())));
    }

    void versionIsRead()
    {
        Outcome<QString> outcome;
        m_proxy->getVersion(nullptr, outcome.callback());
        QTRY_VERIFY(outcome.result.has_value());
        QVERIFY(outcome.result->ok());
        QCOMPARE(outcome.result->value(), QStringLiteral("2.3.1-sim"));
    }

    void versionAsANumberFails()
    {
        QVERIFY(cm({"set-version", "--number", "5"}));
        Outcome<QString> outcome;
        m_proxy->getVersion(nullptr, outcome.callback());
        QTRY_VERIFY(outcome.result.has_value());
        QVERIFY(!outcome.result->ok());
        const ConnectivityError error = outcome.result->error();
        // A property of the wrong type has a kind of its own, apart from ReplySignature for the
        // result of a method. The number arrives as an int32, hence "i" in the message.
        QCOMPARE(error.kind, ConnectivityError::Kind::PropertySignature);
        QCOMPARE(error.member, QStringLiteral("com.Orvek.Connectivity.Manager.Version"));
        QCOMPARE(error.values, QVariantList{5});
        QVERIFY(error.message.contains("\"i\""));
    }

    void biosensorIsRead_data()
    {
        QTest::addColumn<QStringList>("records");
        QTest::addColumn<QList<qint16>>("fourth");
        QTest::newRow("empty array") << QStringList{} << QList<qint16>{};
        QTest::newRow("one") << QStringList{"Band,1,ok,88"} << QList<qint16>{88};
        // The -7 shows that the fourth field is read as a signed number.
        QTest::newRow("two, negative") << QStringList{"A,1,x,91", "B,-2,y,-7"} << QList<qint16>{91, -7};
    }

    void biosensorIsRead()
    {
        QFETCH(QStringList, records);
        QFETCH(QList<qint16>, fourth);
        // Each record is given as four parts with commas between them; the fourth is compared for
        // all records, the third only for the first.
        QVERIFY(cm(QStringList{"set-biosensor"} + records));
        Outcome<QList<BiosensorRecord>> outcome;
        m_proxy->getBiosensor(nullptr, outcome.callback());
        QTRY_VERIFY(outcome.result.has_value());
        QVERIFY2(outcome.result->ok(), qPrintable(outcome.problem()));
        QList<qint16> read;
        for (const BiosensorRecord &record : outcome.result->value())
            read << record.field4;
        QCOMPARE(read, fourth);
        // An empty list has no first record to look at. For "Band,1,ok,88" section 2, counted from
        // 0, is "ok".
        if (!records.isEmpty())
            QCOMPARE(outcome.result->value()[0].field3, records[0].section(',', 2, 2));
    }

    void biosensorOfTheWrongTypeFails()
    {
        // The Version text where the records should be.
        QVERIFY(cm({"set-version", "x"}));
        // Sent by hand, as this writes a plain text where the service keeps a list of records.
        QDBusMessage set = QDBusMessage::createMethodCall(
            ComOrvekConnectivityManager::serviceName, ComOrvekConnectivityManager::defaultPath,
            "org.freedesktop.DBus.Properties", "Set");
        // Set takes the value as a variant; without the QDBusVariant around it the text would go
        // out as a plain string argument.
        set << ComOrvekConnectivityManager::interfaceName << QStringLiteral("Biosensor")
            << QVariant::fromValue(QDBusVariant(QStringLiteral("not records")));
        QDBusPendingCallWatcher watcher(QDBusConnection::systemBus().asyncCall(set));
        // The read below must not start before the new value is in place.
        QTRY_VERIFY(watcher.isFinished());
        QVERIFY(!watcher.isError());

        Outcome<QList<BiosensorRecord>> outcome;
        m_proxy->getBiosensor(nullptr, outcome.callback());
        QTRY_VERIFY(outcome.result.has_value());
        QVERIFY(!outcome.result->ok());
        QCOMPARE(outcome.result->error().kind, ConnectivityError::Kind::PropertySignature);
        QCOMPARE(outcome.result->error().member, QStringLiteral("com.Orvek.Connectivity.Manager.Biosensor"));
    }

    void callbackSkippedWhenContextIsGone()
    {
        bool ran = false;
        auto context = std::make_unique<QObject>();
        m_proxy->getVersion(context.get(), [&ran](const ConnectivityResult<QString> &) { ran = true; });
        // No event loop has run since the call, so its reply cannot have been delivered before the
        // context goes.
        context.reset();
        // A later call on the same connection is answered after the first.
        Outcome<QString> later;
        m_proxy->getVersion(nullptr, later.callback());
        QTRY_VERIFY(later.result.has_value());
        // Runs whatever is still queued, so that a callback that was only late would be noticed.
        QCoreApplication::processEvents();
        QVERIFY(!ran);
    }

    // orvekConnManager() returns the same object at each call. It is separate from m_proxy, so
    // init() and cleanup() do not replace it.
    void processWideInstance()
    {
        ComOrvekConnectivityManager &first = orvekConnManager();
        QCOMPARE(&orvekConnManager(), &first);
        QCOMPARE(first.path(), QStringLiteral("/com/Orvek/Connectivity/Manager"));
        QCOMPARE(first.service(), QStringLiteral("com.Orvek.Connectivity.Manager"));
        QVERIFY(first.connection().isConnected());
        Outcome<QString> outcome;
        first.getVersion(nullptr, outcome.callback());
        QTRY_VERIFY(outcome.result.has_value());
        QVERIFY(outcome.result->ok());
    }
};

QTEST_GUILESS_MAIN(ConnectivityClientTest)
#include "ConnectivityClientTest.moc"
