// The pairing page's state against the connectivity manager stand-in: the
// views it chooses, its rebuilds and property signals, the pairing and
// unpairing calls with their failures and time-outs, and the timed rules of
// each device.
#include "core/Diagnostics.h"
#include "features/settings/PropertySignals.h"
#include "features/settings/devices/DevicesWidgetState.h"
#include "services/connectivity/OrvekConnManager.h"
#include "support/BusProbe.h"
#include "ui/theme/Icons.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using BusProbe::cm;
using State = DevicesWidgetState;

Q_DECLARE_METATYPE(DeviceType)

namespace {

// A name as the page shows it: isolated (OutsideText).
QString isolated(const QString &text)
{
    return QChar(0x2068) + text + QChar(0x2069);
}

// The text inside its isolate, or the text marked as not isolated.
QString unwrapped(const QString &shown)
{
    if (shown.size() < 2 || shown.front() != QChar(0x2068) || shown.back() != QChar(0x2069))
        return QStringLiteral("(not isolated: ") + shown + ')';
    return shown.mid(1, shown.size() - 2);
}

const char *availableSignal(DeviceType type)
{
    return type == DeviceType::Scale ? "AvailableScales" : "AvailableBiosensors";
}

const char *healthSignal(DeviceType type)
{
    return type == DeviceType::Scale ? "ScaleHealth" : "BiosensorHealth";
}

// The shown rows as "name=id", "*" after the one with the spinner.
QStringList shownRows(State &state)
{
    AvailableDeviceListModel *model = state.devices();
    QStringList rows;
    for (int i = 0; i < model->rowCount(); ++i) {
        const QModelIndex at = model->index(i);
        rows << unwrapped(at.data(AvailableDeviceListModel::DeviceNameRole).toString()) + '='
                + unwrapped(at.data(AvailableDeviceListModel::DeviceIdRole).toString())
                + (at.data(AvailableDeviceListModel::SpinningRole).toBool() ? "*" : "");
    }
    return rows;
}

QStringList emitArgs(const char *member, const QStringList &values)
{
    return QStringList { "emit", QString::fromLatin1(member) } + values;
}

} // namespace

class DevicesStateTest : public QObject
{
    Q_OBJECT

    QStringList m_lines;

    // A page for `type`, listening, with the service's owner known.
    std::unique_ptr<State> open(DeviceType type)
    {
        auto state = std::make_unique<State>(type);
        ComOrvekConnectivityManager &manager = orvekConnManager();
        if (!QTest::qWaitFor([&] { return manager.serviceOwnerKnown() && !manager.serviceOwner().isEmpty(); }, 30000))
            qWarning("the connectivity manager has no owner");
        BusProbe::roundTrip(); // the match rules are in place
        return state;
    }

    // Sends a signal from the service and waits for the page to rebuild.
    static bool rebuildOn(State &state, const QStringList &arguments)
    {
        QSignalSpy rebuilt(&state, &State::rebuilt);
        if (!cm(arguments))
            return false;
        return !rebuilt.isEmpty() || rebuilt.wait(20000);
    }

    // Sends a signal from the service; returns how many rebuilds it caused.
    static int rebuildsOn(State &state, const QStringList &arguments)
    {
        const int before = state.rebuildCount();
        if (!cm(arguments) || !BusProbe::roundTrip())
            return -1;
        return state.rebuildCount() - before;
    }

    static QString calls(const QString &member)
    {
        QString output;
        cm({ "calls", member }, &output);
        return output;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(qEnvironmentVariableIsSet("DBUS_SYSTEM_BUS_ADDRESS"),
                 "run through sim/with-services.sh, never on the machine's system bus");
        setDiagnosticSink([this](const QString &line) { m_lines << line; });
    }

    void init()
    {
        QVERIFY(cm({ "reset" }));
        m_lines.clear();
    }

    void opensOnTheLoadingIndicator_data()
    {
        QTest::addColumn<DeviceType>("type");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("label");
        QTest::newRow("scale") << DeviceType::Scale << Glyph::scale << "VodO Scale";
        QTest::newRow("biosensor") << DeviceType::Biosensor << Glyph::watch << "BioSensor";
    }
    void opensOnTheLoadingIndicator()
    {
        QFETCH(DeviceType, type);
        QFETCH(QString, icon);
        QFETCH(QString, label);
        const auto state = open(type);
        QCOMPARE(state->deviceType(), type);
        QCOMPARE(state->deviceIcon(), icon);
        QCOMPARE(state->pairedLabel(), label);
        QCOMPARE(state->view(), State::Loading);
        QCOMPARE(state->pairingIndex(), State::noPairing);
        QVERIFY(!state->pairedInfo());
        QVERIFY(!state->disconnecting());
        QVERIFY(state->availableDevices().isEmpty());
        QVERIFY(state->pairedInfoForView().isNull());
        QVERIFY(!state->pairing());
        QCOMPARE(state->message(), QString());
        QCOMPARE(state->callTimeoutMs(), 30000);
    }

    // Made by QML: the device is set before the page opens, and only then.
    void deviceIsSetOnceBeforeOpening()
    {
        State state;
        PropertySignals heard(&state);
        state.setDevice(State::Biosensor);
        QCOMPARE(heard.take(), (QStringList { "deviceType", "pairedLabel" }));
        state.setDevice(State::Biosensor);
        QCOMPARE(heard.take(), QStringList {});
        state.componentComplete();
        QCOMPARE(heard.take(), QStringList { "deviceIcon" });
        QCOMPARE(state.deviceIcon(), Glyph::watch);
        state.setDevice(State::Scale);
        QCOMPARE(heard.take(), QStringList {});
        QCOMPARE(state.deviceType(), DeviceType::Biosensor);
        QCOMPARE(state.pairedLabel(), QStringLiteral("BioSensor"));
    }

    // Names and ids pass unchanged, in the order received; markup too
    // (the view shows them as plain text).
    void listShowsTheDevicesInOrder_data()
    {
        QTest::addColumn<DeviceType>("type");
        QTest::newRow("scale") << DeviceType::Scale;
        QTest::newRow("biosensor") << DeviceType::Biosensor;
    }
    void listShowsTheDevicesInOrder()
    {
        QFETCH(DeviceType, type);
        const auto state = open(type);
        const QStringList devices { "Scale S2=C4:7F:51:0A:11:02", "<b>Scale</b>=a &lt; b", QStringLiteral("Café=x") };
        QVERIFY(rebuildOn(*state, emitArgs(availableSignal(type), devices)));
        QCOMPARE(state->view(), State::List);
        QCOMPARE(shownRows(*state), devices);
        QCOMPARE(state->availableDevices().at(1), State::DevicePair("<b>Scale</b>", "a &lt; b"));
    }

    void healthDecidesPairedOrNot_data()
    {
        QTest::addColumn<DeviceType>("type");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("paired");
        QTest::addColumn<QString>("name"); // biosensor status as diagnosed
        const char *scale[] = { "unint", "idle", "deviceLost", "transmitting", "unpaired", "paired" };
        const bool scalePaired[] = { false, true, false, true, false, true };
        for (int code = 0; code < 6; ++code)
            QTest::addRow("scale %d %s", code, scale[code]) << DeviceType::Scale << code << scalePaired[code] << "";
        const char *bio[] = { "connected", "pairing", "disconnecting", "transmitting", "idle",
                              "reconnecting", "unpaired", "paired", "deviceLost" };
        const bool bioPaired[] = { true, false, false, true, true, false, false, true, false };
        for (int code = 0; code < 9; ++code)
            QTest::addRow("biosensor %d %s", code, bio[code])
                << DeviceType::Biosensor << code << bioPaired[code] << QString::fromLatin1(bio[code]);
    }
    void healthDecidesPairedOrNot()
    {
        QFETCH(DeviceType, type);
        QFETCH(int, code);
        QFETCH(bool, paired);
        QFETCH(QString, name);
        const auto state = open(type);
        QVERIFY(rebuildOn(*state, emitArgs(availableSignal(type), { "Dev=1" })));
        QVERIFY(rebuildOn(*state, emitArgs(healthSignal(type), { QString::number(code) })));
        QCOMPARE(state->view(), paired ? State::Paired : State::List);
        QCOMPARE(bool(state->pairedInfo()), paired);
        if (paired) {
            const State::PairedInfo expected { state->pairedLabel(),
                                               { { "Status", { state->deviceIcon(), "Connected" } } } };
            QCOMPARE(*state->pairedInfo(), expected);
            const QVariantMap forView = state->pairedInfoForView().toMap();
            QCOMPARE(forView.value("label").toString(), state->pairedLabel());
            const QVariantList rows = forView.value("rows").toList();
            QCOMPARE(rows.size(), 1);
            QCOMPARE(rows.at(0).toMap(), (QVariantMap { { "label", "Status" },
                                                        { "symbol", state->deviceIcon() },
                                                        { "value", "Connected" } }));
        }
        if (type == DeviceType::Biosensor)
            QCOMPARE(m_lines, QStringList { "###### biosensor status: biosensorStatus." + name });
        else
            QVERIFY(m_lines.isEmpty());
    }

    // Not paired clears the paired view at any time, even when the same
    // list is still known; paired brings it back.
    void biosensorPairedThenPairing()
    {
        const auto state = open(DeviceType::Biosensor);
        QVERIFY(rebuildOn(*state, emitArgs("BiosensorHealth", { "7" })));
        QCOMPARE(state->view(), State::Paired);
        QCOMPARE(state->pairedInfo()->a(), QStringLiteral("BioSensor"));
        QVERIFY(rebuildOn(*state, emitArgs("BiosensorHealth", { "1" })));
        QCOMPARE(state->view(), State::Loading);
        QVERIFY(!state->pairedInfo());
        QCOMPARE(m_lines, (QStringList { "###### biosensor status: biosensorStatus.paired",
                                         "###### biosensor status: biosensorStatus.pairing" }));
    }

    void secondPairedSignalDoesNotRebuild_data()
    {
        QTest::addColumn<DeviceType>("type");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("scale paired, idle") << DeviceType::Scale << "5" << "1";
        QTest::newRow("scale transmitting twice") << DeviceType::Scale << "3" << "3";
        QTest::newRow("biosensor paired, connected") << DeviceType::Biosensor << "7" << "0";
    }
    void secondPairedSignalDoesNotRebuild()
    {
        QFETCH(DeviceType, type);
        QFETCH(QString, first);
        QFETCH(QString, second);
        const auto state = open(type);
        QVERIFY(rebuildOn(*state, emitArgs(healthSignal(type), { first })));
        QCOMPARE(state->view(), State::Paired);
        QCOMPARE(rebuildsOn(*state, emitArgs(healthSignal(type), { second })), 0);
        QCOMPARE(state->view(), State::Paired);
        if (type == DeviceType::Biosensor)
            QCOMPARE(m_lines.size(), 2); // heard, though not rebuilt
    }

    // Codes outside the tables are ignored: no rebuild, no diagnostic.
    void unknownHealthCodeIsIgnored_data()
    {
        QTest::addColumn<DeviceType>("type");
        QTest::addColumn<QString>("code");
        QTest::newRow("scale 6") << DeviceType::Scale << "6";
        QTest::newRow("scale huge") << DeviceType::Scale << "4294967295";
        QTest::newRow("biosensor 9") << DeviceType::Biosensor << "9";
    }
    void unknownHealthCodeIsIgnored()
    {
        QFETCH(DeviceType, type);
        QFETCH(QString, code);
        const auto state = open(type);
        QVERIFY(rebuildOn(*state, emitArgs(healthSignal(type), { type == DeviceType::Scale ? "5" : "7" })));
        m_lines.clear();
        QCOMPARE(rebuildsOn(*state, emitArgs(healthSignal(type), { code })), 0);
        QCOMPARE(state->view(), State::Paired);
        QVERIFY(m_lines.isEmpty());
    }

    // Signals of the wrong signature change nothing on the page.
    void wrongSignatureChangesNothing()
    {
        const auto state = open(DeviceType::Scale);
        QCOMPARE(rebuildsOn(*state, { "emit", "ScaleHealth", "--signature", "s", "hello" }), 0);
        QCOMPARE(rebuildsOn(*state, { "emit", "AvailableScales", "--signature", "as", "[\"a\"]" }), 0);
        QCOMPARE(state->view(), State::Loading);
    }

    // The scale's page keeps a list that arrives while paired off the
    // screen; it shows once the paired view goes.
    void scaleListWaitsWhilePaired()
    {
        const auto state = open(DeviceType::Scale);
        QVERIFY(rebuildOn(*state, emitArgs("AvailableScales", { "Old=1" })));
        QVERIFY(rebuildOn(*state, emitArgs("ScaleHealth", { "5" })));
        QSignalSpy resets(state->devices(), &QAbstractItemModel::modelReset);

        QCOMPARE(rebuildsOn(*state, emitArgs("AvailableScales", { "New A=2", "New B=3" })), 0);
        QCOMPARE(state->availableDevices().size(), 2); // kept...
        QCOMPARE(shownRows(*state), QStringList { "Old=1" }); // ...but not drawn
        QCOMPARE(resets.count(), 0);
        QCOMPARE(state->view(), State::Paired);

        // Not paired: the waiting list shows.
        QVERIFY(rebuildOn(*state, emitArgs("ScaleHealth", { "4" })));
        QCOMPARE(state->view(), State::List);
        QCOMPARE(shownRows(*state), (QStringList { "New A=2", "New B=3" }));
        QCOMPARE(resets.count(), 1);
    }

    // The biosensor's page rebuilds its list even under the paired view.
    void biosensorListRebuildsWhilePaired()
    {
        const auto state = open(DeviceType::Biosensor);
        QVERIFY(rebuildOn(*state, emitArgs("BiosensorHealth", { "0" })));
        QCOMPARE(rebuildsOn(*state, emitArgs("AvailableBiosensors", { "Band=1" })), 1);
        QCOMPARE(state->view(), State::Paired);
        QCOMPARE(shownRows(*state), QStringList { "Band=1" });
    }

    // An empty biosensor list empties whatever list there is 3 s later:
    // two devices that came after it show until then.
    void biosensorEmptyListEmptiesAgainAfterThreeSeconds()
    {
        const auto state = open(DeviceType::Biosensor);
        // Started before the signal is sent, so the page's 3 s run inside it.
        QElapsedTimer sinceEmpty;
        sinceEmpty.start();
        QVERIFY(rebuildOn(*state, emitArgs("AvailableBiosensors", {})));
        QCOMPARE(state->view(), State::Loading);

        // Sent at once: a busy machine still has most of the 3 s for it.
        QVERIFY(rebuildOn(*state, emitArgs("AvailableBiosensors", { "Band A=1", "Band B=2" })));
        QCOMPARE(state->view(), State::List);
        QCOMPARE(shownRows(*state).size(), 2);

        QSignalSpy rebuilt(state.get(), &State::rebuilt);
        QVERIFY(rebuilt.wait(20000));
        QCOMPARE(state->view(), State::Loading);
        QVERIFY(state->availableDevices().isEmpty());
        QVERIFY2(sinceEmpty.elapsed() >= State::biosensorEmptyingMs * 95 / 100,
                 qPrintable(QString::number(sinceEmpty.elapsed())));

        // A list that comes after that stays.
        QVERIFY(rebuildOn(*state, emitArgs("AvailableBiosensors", { "Band C=3" })));
        QVERIFY(!rebuilt.wait(State::biosensorEmptyingMs + 500));
        QCOMPARE(state->view(), State::List);
    }

    // The scale keeps an empty list as it is: no timed emptying.
    void scaleEmptyListShowsLoadingAtOnce()
    {
        const auto state = open(DeviceType::Scale);
        QVERIFY(rebuildOn(*state, emitArgs("AvailableScales", { "S=1" })));
        QVERIFY(rebuildOn(*state, emitArgs("AvailableScales", {})));
        QCOMPARE(state->view(), State::Loading);
        QVERIFY(rebuildOn(*state, emitArgs("AvailableScales", { "S=1" })));
        QSignalSpy rebuilt(state.get(), &State::rebuilt);
        QVERIFY(!rebuilt.wait(State::biosensorEmptyingMs + 500));
        QCOMPARE(state->view(), State::List);
    }

    // A tap pairs the row's device; the spinner shows until the service
    // reports the device paired (the stand-in does so by itself).
    void pairingShowsTheSpinnerUntilPaired_data()
    {
        QTest::addColumn<DeviceType>("type");
        QTest::addColumn<QString>("member");
        QTest::newRow("scale") << DeviceType::Scale << "PairScale";
        QTest::newRow("biosensor") << DeviceType::Biosensor << "PairBiosensor";
    }
    void pairingShowsTheSpinnerUntilPaired()
    {
        QFETCH(DeviceType, type);
        QFETCH(QString, member);
        const auto state = open(type);
        QVERIFY(rebuildOn(*state, emitArgs(availableSignal(type), { "First=AA:01", "Second=AA:02" })));
        QSignalSpy resets(state->devices(), &QAbstractItemModel::modelReset);

        QSignalSpy rebuilt(state.get(), &State::rebuilt);
        state->connect(1);
        QCOMPARE(rebuilt.count(), 1);
        QCOMPARE(state->pairingIndex(), 1);
        QCOMPARE(shownRows(*state), (QStringList { "First=AA:01", "Second=AA:02*" }));
        QCOMPARE(resets.count(), 0); // the same rows, only the spinner moved

        // Other rows do nothing meanwhile.
        state->connect(0);
        QCOMPARE(rebuilt.count(), 1);
        QCOMPARE(state->pairingIndex(), 1);

        QTRY_COMPARE_WITH_TIMEOUT(state->view(), State::Paired, 30000);
        QCOMPARE(state->pairingIndex(), State::noPairing);
        const QStringList made = calls(member).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(made.size(), 1);
        QVERIFY2(made.at(0).endsWith(member + " [\"AA:02\"]"), qPrintable(made.at(0)));
        if (type == DeviceType::Biosensor)
            QCOMPARE(m_lines.first(), QStringLiteral("##### pairing: AA:02"));
        else
            QVERIFY(m_lines.isEmpty());
    }

    // A pairing that does not happen (an error, a refusal, no answer in
    // time) stops the spinner and says so for 4 s; the rows
    // can be tapped again, and the next try pairs. An answer after the
    // time-out changes nothing by itself.
    void pairingThatFails_data()
    {
        QTest::addColumn<DeviceType>("type");
        QTest::addColumn<QString>("mode");
        // "at once", "never", or "late": held until the page has given up.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("logged");
        QTest::newRow("scale, error") << DeviceType::Scale << "error" << "at once" << "PairScale";
        QTest::newRow("biosensor, error") << DeviceType::Biosensor << "error" << "at once" << "PairBiosensor";
        QTest::newRow("scale, false") << DeviceType::Scale << "false" << "at once" << "refused to pair";
        QTest::newRow("biosensor, false") << DeviceType::Biosensor << "false" << "at once" << "refused to pair";
        QTest::newRow("scale, no answer") << DeviceType::Scale << "never" << "never" << "no answer";
        QTest::newRow("biosensor, no answer") << DeviceType::Biosensor << "never" << "never" << "no answer";
        QTest::newRow("scale, late error") << DeviceType::Scale << "error" << "late" << "no answer";
    }
    void pairingThatFails()
    {
        QFETCH(DeviceType, type);
        QFETCH(QString, mode);
        QFETCH(QString, answer);
        QFETCH(QString, logged);
        const QString member = type == DeviceType::Scale ? "PairScale" : "PairBiosensor";
        QStringList reply { "reply", member, mode, "--times", "1" };
        if (answer == "late")
            reply << "--held";
        QVERIFY(cm(reply));
        const auto state = open(type);
        // A time-out that a busy machine cannot reach before an answer sent
        // at once; a short one where none comes in time.
        const int timeoutMs = answer == "at once" ? 30000 : 600;
        state->setCallTimeoutMs(timeoutMs);
        QVERIFY(rebuildOn(*state, emitArgs(availableSignal(type), { "First=AA:01", "Second=AA:02" })));
        QSignalSpy messages(state.get(), &State::messageChanged);
        QElapsedTimer sinceTap;
        sinceTap.start();
        state->connect(1);
        QVERIFY(state->pairing());
        QCOMPARE(shownRows(*state), (QStringList { "First=AA:01", "Second=AA:02*" }));

        QTRY_COMPARE_WITH_TIMEOUT(state->message(), "Could not pair " + isolated("Second"), 30000);
        const qint64 failedAfter = sinceTap.elapsed();
        if (logged == "no answer")
            QVERIFY2(failedAfter >= timeoutMs * 95 / 100, qPrintable(QString::number(failedAfter)));
        QVERIFY(!state->pairing());
        QCOMPARE(state->pairingIndex(), State::noPairing);
        QCOMPARE(shownRows(*state), (QStringList { "First=AA:01", "Second=AA:02" }));
        QCOMPARE(state->view(), State::List);
        QCOMPARE(messages.count(), 1);
        const QString failure = m_lines.last();
        QVERIFY2(failure.contains(logged), qPrintable(failure));
        if (answer == "late") {
            // The answer after the time-out changes nothing.
            const int lines = m_lines.size();
            QVERIFY(cm({ "release", member }));
            QVERIFY(BusProbe::roundTrip());
            QCOMPARE(m_lines.size(), lines);
            QCOMPARE(messages.count(), 1);
            QVERIFY(!state->pairing());
        }

        // The message goes after 4 s.
        QTRY_COMPARE_WITH_TIMEOUT(state->message(), QString(), State::messageMs + 20000);
        QVERIFY2(sinceTap.elapsed() - failedAfter >= State::messageMs * 95 / 100,
                 qPrintable(QString::number(sinceTap.elapsed() - failedAfter)));
        QCOMPARE(messages.count(), 2);

        // Tapped again: the stand-in answers now and the device pairs.
        state->connect(1);
        QVERIFY(state->pairing());
        QTRY_COMPARE_WITH_TIMEOUT(state->view(), State::Paired, 30000);
        QVERIFY(!state->pairing());
        QCOMPARE(calls(member).count(member + " [\"AA:02\"]"), 2);
        QCOMPARE(messages.count(), 2);
        QCOMPARE(state->message(), QString());
    }

    // An answer that comes after the time-out: the spinner does not come
    // back and no second message comes; the service's report of the paired
    // device still shows the paired view.
    void lateTrueAnswerAfterTheTimeout()
    {
        // Held until the page has given up, however slow the machine.
        QVERIFY(cm({ "reply", "PairScale", "true", "--held" }));
        const auto state = open(DeviceType::Scale);
        state->setCallTimeoutMs(300);
        QVERIFY(rebuildOn(*state, emitArgs("AvailableScales", { "Only=S1" })));
        QSignalSpy pairing(state.get(), &State::pairingChanged);
        QStringList shown;
        QObject::connect(state.get(), &State::messageChanged, state.get(), [&] {
            if (!state->message().isEmpty())
                shown << state->message();
        });
        state->connect(0);
        QTRY_COMPARE_WITH_TIMEOUT(shown, QStringList { "Could not pair " + isolated("Only") }, 30000);
        QVERIFY(cm({ "release", "PairScale" }));
        QTRY_COMPARE_WITH_TIMEOUT(state->view(), State::Paired, 30000);
        QVERIFY(!state->pairing());
        // The spinner on and off once, the message shown once.
        QCOMPARE(pairing.count(), 2);
        QCOMPARE(shown, QStringList { "Could not pair " + isolated("Only") });
    }

    // The spinner stays with the device tapped, by its id, when the list
    // changes under it: moved, gone and back. No row can be tapped
    // meanwhile; the report of the paired device ends it.
    void spinnerFollowsTheDeviceTapped()
    {
        QVERIFY(cm({ "reply", "PairScale", "never" }));
        const auto state = open(DeviceType::Scale);
        QVERIFY(rebuildOn(*state, emitArgs("AvailableScales", { "First=AA:01", "Second=AA:02" })));
        state->connect(1);
        QCOMPARE(state->pairingId(), QStringLiteral("AA:02"));

        QVERIFY(rebuildOn(*state, emitArgs("AvailableScales", { "New=AA:09", "First=AA:01", "Second=AA:02" })));
        QCOMPARE(shownRows(*state), (QStringList { "New=AA:09", "First=AA:01", "Second=AA:02*" }));
        QCOMPARE(state->pairingIndex(), 2);
        state->connect(0);
        QCOMPARE(state->pairingId(), QStringLiteral("AA:02"));

        // Renamed and first: still the same device.
        QVERIFY(rebuildOn(*state, emitArgs("AvailableScales", { "Second (renamed)=AA:02", "New=AA:09" })));
        QCOMPARE(shownRows(*state), (QStringList { "Second (renamed)=AA:02*", "New=AA:09" }));

        // Gone from the list: no row spins, none can be tapped.
        QVERIFY(rebuildOn(*state, emitArgs("AvailableScales", { "New=AA:09", "First=AA:01" })));
        QCOMPARE(shownRows(*state), (QStringList { "New=AA:09", "First=AA:01" }));
        QCOMPARE(state->pairingIndex(), State::noPairing);
        QVERIFY(state->pairing());
        state->connect(1);
        QCOMPARE(state->pairingId(), QStringLiteral("AA:02"));

        QVERIFY(rebuildOn(*state, emitArgs("AvailableScales", { "First=AA:01", "Second=AA:02" })));
        QCOMPARE(shownRows(*state), (QStringList { "First=AA:01", "Second=AA:02*" }));

        QVERIFY(rebuildOn(*state, emitArgs("ScaleHealth", { "5" })));
        QCOMPARE(state->view(), State::Paired);
        QVERIFY(!state->pairing());
        QCOMPARE(calls("PairScale").count("PairScale"), 1);
        QCOMPARE(state->message(), QString());
    }

    // The time-out runs out while the device is off the list: the message
    // names the device tapped.
    void timeoutNamesTheDeviceTapped()
    {
        QVERIFY(cm({ "reply", "PairScale", "never" }));
        const auto state = open(DeviceType::Scale);
        // Long enough for the new list to come first, also on a loaded machine.
        state->setCallTimeoutMs(8000);
        QVERIFY(rebuildOn(*state, emitArgs("AvailableScales", { "Kitchen=K1", "Bathroom=B1" })));
        state->connect(1);
        QVERIFY(rebuildOn(*state, emitArgs("AvailableScales", { "Kitchen=K1" })));
        QVERIFY(state->pairing());
        QTRY_COMPARE_WITH_TIMEOUT(state->message(), "Could not pair " + isolated("Bathroom"), 20000);
        QVERIFY(!state->pairing());
        QCOMPARE(shownRows(*state), QStringList { "Kitchen=K1" });
    }

    // Rows that are not there, and a list that shrank under the spinner.
    void connectOutOfRangeDoesNothing()
    {
        const auto state = open(DeviceType::Scale);
        QVERIFY(rebuildOn(*state, emitArgs("AvailableScales", { "Only=1" })));
        const int rebuilds = state->rebuildCount();
        state->connect(-1);
        state->connect(1);
        QCOMPARE(state->rebuildCount(), rebuilds);
        QCOMPARE(state->pairingIndex(), State::noPairing);
        QVERIFY(BusProbe::roundTrip());
        QCOMPARE(calls("PairScale"), QString());
    }

    // Disconnect spins, the service reports unpaired, and 3 s after the
    // call returned the page leaves the paired view whatever was reported
    // meanwhile; a list that waited under the paired view shows then.
    void disconnectFallsBackAfterThreeSeconds_data()
    {
        QTest::addColumn<DeviceType>("type");
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("paired");
        QTest::newRow("scale") << DeviceType::Scale << "UnpairScale" << "5";
        QTest::newRow("biosensor") << DeviceType::Biosensor << "UnpairBiosensor" << "7";
    }
    void disconnectFallsBackAfterThreeSeconds()
    {
        QFETCH(DeviceType, type);
        QFETCH(QString, member);
        QFETCH(QString, paired);
        const auto state = open(type);
        QVERIFY(rebuildOn(*state, emitArgs(healthSignal(type), { paired })));
        // The scale's page does not rebuild for it, the biosensor's does.
        QCOMPARE(rebuildsOn(*state, emitArgs(availableSignal(type), { "Waiting=W1" })),
                 type == DeviceType::Scale ? 0 : 1);

        QElapsedTimer sinceTap;
        sinceTap.start();
        QSignalSpy rebuilt(state.get(), &State::rebuilt);
        state->disconnect();
        QCOMPARE(rebuilt.count(), 1);
        QVERIFY(state->disconnecting());
        QCOMPARE(state->view(), State::Paired);

        // The stand-in reports unpaired ~600 ms after the call; the button
        // keeps spinning. Then the device is reported paired once more.
        QTRY_COMPARE_WITH_TIMEOUT(state->view(), State::List, 30000);
        QVERIFY(state->disconnecting());
        QCOMPARE(shownRows(*state), QStringList { "Waiting=W1" });
        QVERIFY(rebuildOn(*state, emitArgs(healthSignal(type), { paired })));
        QCOMPARE(state->view(), State::Paired);

        // The fall back.
        QTRY_VERIFY_WITH_TIMEOUT(!state->disconnecting(), 30000);
        QVERIFY2(sinceTap.elapsed() >= State::disconnectFallbackMs * 95 / 100,
                 qPrintable(QString::number(sinceTap.elapsed())));
        QCOMPARE(state->view(), State::List);
        QVERIFY(!state->pairedInfo());
        QCOMPARE(calls(member).count(member), 1);
    }

    // An unpairing that does not happen stops the Disconnect spinner and
    // says so for 4 s; the paired view stays and the button works again.
    void unpairingThatFails_data()
    {
        QTest::addColumn<DeviceType>("type");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("logged");
        QTest::newRow("scale, error") << DeviceType::Scale << "error" << "UnpairScale";
        QTest::newRow("biosensor, false") << DeviceType::Biosensor << "false" << "refused to unpair";
        QTest::newRow("scale, no answer") << DeviceType::Scale << "never" << "no answer";
        QTest::newRow("biosensor, no answer") << DeviceType::Biosensor << "never" << "no answer";
    }
    void unpairingThatFails()
    {
        QFETCH(DeviceType, type);
        QFETCH(QString, mode);
        QFETCH(QString, logged);
        const QString member = type == DeviceType::Scale ? "UnpairScale" : "UnpairBiosensor";
        QVERIFY(cm({ "reply", member, mode, "--times", "1" }));
        const auto state = open(type);
        // Short only where no answer comes: a busy machine could otherwise
        // let it run out before an answer sent at once is handled.
        const int timeoutMs = mode == "never" ? 600 : 30000;
        state->setCallTimeoutMs(timeoutMs);
        QVERIFY(rebuildOn(*state, emitArgs(healthSignal(type), { type == DeviceType::Scale ? "1" : "0" })));
        QElapsedTimer sinceTap;
        sinceTap.start();
        state->disconnect();
        QVERIFY(state->disconnecting());

        const QString label = type == DeviceType::Scale ? "VodO Scale" : "BioSensor";
        QTRY_COMPARE_WITH_TIMEOUT(state->message(), "Could not disconnect " + label, 30000);
        if (logged == "no answer")
            QVERIFY2(sinceTap.elapsed() >= timeoutMs * 95 / 100, qPrintable(QString::number(sinceTap.elapsed())));
        QVERIFY(!state->disconnecting());
        QCOMPARE(state->view(), State::Paired);
        QVERIFY2(m_lines.last().contains(logged), qPrintable(m_lines.last()));

        // Tapped again: unpaired, and the page falls back.
        state->disconnect();
        QVERIFY(state->disconnecting());
        QTRY_VERIFY_WITH_TIMEOUT(!state->disconnecting(), 30000);
        QCOMPARE(state->view(), State::Loading);
        QCOMPARE(calls(member).count(member), 2);
    }

    // A failed unpair, the device reported gone, then paired again: the new
    // paired view's Disconnect does not spin.
    void failedUnpairThenRepair()
    {
        QVERIFY(cm({ "reply", "UnpairScale", "error" }));
        const auto state = open(DeviceType::Scale);
        QVERIFY(rebuildOn(*state, emitArgs("ScaleHealth", { "1" })));
        state->disconnect();
        QTRY_VERIFY_WITH_TIMEOUT(!state->disconnecting(), 30000);
        QVERIFY(rebuildOn(*state, emitArgs("ScaleHealth", { "4" })));
        QVERIFY(rebuildOn(*state, emitArgs("AvailableScales", { "Again=A1" })));
        QCOMPARE(state->view(), State::List);
        state->connect(0);
        QTRY_COMPARE_WITH_TIMEOUT(state->view(), State::Paired, 30000);
        QVERIFY(!state->disconnecting());
        // No late step of the failed unpairing turns it on.
        QSignalSpy disconnecting(state.get(), &State::disconnectingChanged);
        QVERIFY(!disconnecting.wait(State::disconnectFallbackMs + 500));
        QVERIFY(!state->disconnecting());
    }

    // The device reported gone while its unpairing call goes unanswered:
    // the time-out stops the spinner without a message.
    void unpairTimeoutAfterTheDeviceWent()
    {
        QVERIFY(cm({ "reply", "UnpairBiosensor", "never" }));
        const auto state = open(DeviceType::Biosensor);
        // Long enough for the report to come first, also on a loaded machine.
        state->setCallTimeoutMs(8000);
        QVERIFY(rebuildOn(*state, emitArgs("BiosensorHealth", { "7" })));
        state->disconnect();
        QVERIFY(rebuildOn(*state, emitArgs("BiosensorHealth", { "6" })));
        QCOMPARE(state->view(), State::Loading);
        QVERIFY(state->disconnecting());
        QTRY_VERIFY_WITH_TIMEOUT(!state->disconnecting(), 20000);
        QVERIFY(BusProbe::roundTrip());
        QCOMPARE(state->message(), QString());
    }

    // A long list is one model reset and one rebuild.
    void longListIsOneReset()
    {
        const auto state = open(DeviceType::Scale);
        QSignalSpy resets(state->devices(), &QAbstractItemModel::modelReset);
        QSignalSpy inserts(state->devices(), &QAbstractItemModel::rowsInserted);
        QVERIFY(rebuildOn(*state, { "advertise", "scales", "--count", "10000" }));
        QCOMPARE(state->rebuildCount(), 1);
        QCOMPARE(resets.count(), 1);
        QCOMPARE(inserts.count(), 0);
        QCOMPARE(state->devices()->rowCount(), 10000);
        QCOMPARE(state->availableDevices().last().a(), QStringLiteral("Orvek Scale 10000"));

        // Tapping a row only touches that row.
        QSignalSpy changed(state->devices(), &QAbstractItemModel::dataChanged);
        QVERIFY(cm({ "reply", "PairScale", "never" }));
        state->connect(9999);
        QCOMPARE(resets.count(), 1);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).value<QModelIndex>().row(), 9999);
    }

    // The unpair call answers late: the fall back counts from the answer.
    void fallBackCountsFromTheAnswer()
    {
        const int answerMs = 1500;
        QVERIFY(cm({ "reply", "UnpairScale", "true", "--delay-ms", QString::number(answerMs) }));
        const auto state = open(DeviceType::Scale);
        QVERIFY(rebuildOn(*state, emitArgs("ScaleHealth", { "5" })));
        QElapsedTimer sinceTap;
        sinceTap.start();
        state->disconnect();
        QTRY_VERIFY_WITH_TIMEOUT(!state->disconnecting(), 30000);
        QVERIFY2(sinceTap.elapsed() >= (answerMs + State::disconnectFallbackMs) * 95 / 100,
                 qPrintable(QString::number(sinceTap.elapsed())));
        QCOMPARE(state->view(), State::Loading);
    }

    // Each step signals the properties it changed, each once, and nothing
    // else; whenever the view turns, the rest of its step is already there.
    void signalsOnlyWhatChanged()
    {
        const auto state = open(DeviceType::Scale);
        PropertySignals heard(state.get());
        bool wholeStepSeen = true;
        QObject::connect(state.get(), &State::viewChanged, state.get(), [&] {
            const bool spinning = shownRows(*state).join(' ').contains('*');
            if (state->view() == State::Paired)
                wholeStepSeen &= state->pairedInfo() && state->pairingIndex() == State::noPairing && !spinning;
            else
                wholeStepSeen &= !state->pairedInfo() && state->devices()->rowCount() > 0;
        });

        QVERIFY(rebuildOn(*state, emitArgs("AvailableScales", { "First=AA:01", "Second=AA:02" })));
        QCOMPARE(heard.take(), QStringList { "view" });
        state->connect(1);
        QCOMPARE(heard.take(), (QStringList { "pairing", "pairingIndex" }));
        QTRY_COMPARE_WITH_TIMEOUT(state->view(), State::Paired, 30000);
        QCOMPARE(heard.take(), (QStringList { "pairedInfo", "pairing", "pairingIndex", "view" }));

        state->disconnect();
        QCOMPARE(heard.take(), QStringList { "disconnecting" });
        // The report of the unpaired scale and the fall back, in either order.
        QTRY_VERIFY_WITH_TIMEOUT(state->view() == State::List && !state->disconnecting(), 30000);
        QCOMPARE(heard.take(), (QStringList { "disconnecting", "pairedInfo", "view" }));
        QVERIFY(wholeStepSeen);
    }

    // A pairing call that is never answered: when the bus fails it (the
    // service went away), an open page stops its spinner and says so; a
    // closed page hears nothing.
    void unansweredPairingCall_data()
    {
        QTest::addColumn<bool>("closeFirst");
        QTest::newRow("page open") << false;
        QTest::newRow("page closed") << true;
    }
    void unansweredPairingCall()
    {
        QFETCH(bool, closeFirst);
        QVERIFY(cm({ "reply", "PairBiosensor", "never" }));
        auto state = open(DeviceType::Biosensor);
        QVERIFY(rebuildOn(*state, emitArgs("AvailableBiosensors", { "Band=B1" })));
        state->connect(0);
        QTRY_COMPARE_WITH_TIMEOUT(calls("PairBiosensor").count("PairBiosensor"), 1, 30000);
        QCOMPARE(m_lines, QStringList { "##### pairing: B1" });
        if (closeFirst)
            state.reset();

        // The stand-in goes away: the bus fails the pending call at once.
        QString owner;
        QVERIFY(cm({ "restart" }, &owner));
        QTRY_COMPARE_WITH_TIMEOUT(orvekConnManager().serviceOwner(), owner.trimmed(), 30000);
        if (closeFirst) {
            QVERIFY(BusProbe::roundTrip());
            QCOMPARE(m_lines.size(), 1);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_lines.size(), 2, 30000);
        QVERIFY2(m_lines.at(1).contains("PairBiosensor"), qPrintable(m_lines.at(1)));
        QCOMPARE(state->pairingIndex(), State::noPairing);
        QCOMPARE(state->message(), "Could not pair " + isolated("Band"));
        QCOMPARE(state->view(), State::List);
    }

    // Closing a page mid-call: the late answers, the health reports that
    // follow them and the page's pending 3-second actions change nothing
    // and crash nothing.
    void lateAnswersAfterThePageClosed()
    {
        // The answers wait until the pages are closed, however slow the
        // machine.
        QVERIFY(cm({ "reply", "PairScale", "true", "--held" }));
        QVERIFY(cm({ "reply", "UnpairBiosensor", "true", "--held" }));
        auto scale = open(DeviceType::Scale);
        QVERIFY(rebuildOn(*scale, emitArgs("AvailableScales", { "S=1" })));
        auto bio = open(DeviceType::Biosensor);
        QVERIFY(rebuildOn(*bio, emitArgs("BiosensorHealth", { "7" })));
        QVERIFY(rebuildOn(*bio, emitArgs("AvailableBiosensors", {}))); // emptying pending
        // Pages opened later see what the service does meanwhile.
        auto scaleWatcher = open(DeviceType::Scale);
        auto bioWatcher = open(DeviceType::Biosensor);

        scale->connect(0);
        bio->disconnect(); // answer, then the fall back, pending
        QTRY_COMPARE_WITH_TIMEOUT(calls("UnpairBiosensor").count("UnpairBiosensor"), 1, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(calls("PairScale").count("PairScale"), 1, 20000);
        scale.reset();
        bio.reset();
        m_lines.clear();
        // An open page disconnecting now: its answer comes after the closed
        // page's, so its fall back runs after the closed page's would have.
        auto marker = open(DeviceType::Biosensor);
        marker->disconnect();
        QTRY_COMPARE_WITH_TIMEOUT(calls("UnpairBiosensor").count("UnpairBiosensor"), 2, 20000);
        QVERIFY(cm({ "release", "PairScale" }));
        QVERIFY(cm({ "release", "UnpairBiosensor" }));

        QTRY_COMPARE_WITH_TIMEOUT(scaleWatcher->view(), State::Paired, 20000);
        // Each answer's unpaired report, heard by the two open biosensor pages.
        const QStringList unpaired(4, QStringLiteral("###### biosensor status: biosensorStatus.unpaired"));
        QTRY_COMPARE_WITH_TIMEOUT(m_lines, unpaired, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!marker->disconnecting(), 20000);
        QVERIFY(BusProbe::roundTrip());
        QCOMPARE(m_lines, unpaired);
        QCOMPARE(bioWatcher->view(), State::Loading);
    }

    // The service restarts under a new name while the page is open: the
    // page goes on from the new owner's signals.
    void serviceRestartWhileOpen()
    {
        const auto state = open(DeviceType::Scale);
        QVERIFY(rebuildOn(*state, emitArgs("AvailableScales", { "Before=1" })));
        const QString before = orvekConnManager().serviceOwner();
        QString owner;
        QVERIFY(cm({ "restart" }, &owner));
        owner = owner.trimmed();
        QVERIFY(owner != before);
        QTRY_COMPARE_WITH_TIMEOUT(orvekConnManager().serviceOwner(), owner, 30000);

        QVERIFY(rebuildOn(*state, emitArgs("AvailableScales", { "After A=2", "After B=3" })));
        QCOMPARE(shownRows(*state), (QStringList { "After A=2", "After B=3" }));
        state->connect(1);
        QTRY_COMPARE_WITH_TIMEOUT(state->view(), State::Paired, 30000);
        QVERIFY(calls("PairScale").contains("[\"3\"]"));
    }
};

QTEST_MAIN(DevicesStateTest)
#include "tst_devices_state.moc"
