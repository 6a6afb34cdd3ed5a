// The Wi-Fi page's state against the simulated NetworkManager: scans, the
// saved list, connecting with and without a passphrase, the connected
// panel, forgetting, disconnecting, refusals and NetworkManager going away.
// A wrong passphrase goes NetworkManager's way: asked again through the
// shell's secret agent, or, with no agent asked, after the activation failed.
#include "features/settings/PropertySignals.h"
#include "features/settings/wifi/WifiWidgetState.h"
#include "services/networkmanager/NetworkManagerClient.h"
#include "services/networkmanager/WifiSecretAgent.h"
#include "support/HandMadeWifiProfile.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QtEndian>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <memory>

#include <NetworkManager.h>

using State = WifiWidgetState;

namespace {

// An SSID as the page shows it: isolated (OutsideText).
QString isolated(const QString &text)
{
    // Keeps the direction of a foreign name from affecting the words round it. The expected
    // messages are built with this, as in "Could not forget " + isolated("OrvekHome"), so it must
    // put the same two characters round the name as the page does.
    return QChar(0x2068) + text + QChar(0x2069);
}

constexpr int scanMs = 15000;    // a few refresher ticks on a loaded machine
constexpr int connectMs = 15000; // activation steps plus two watcher ticks
const QString cafe = QStringLiteral("Café-Gäste");
const QString cafePassphrase = QStringLiteral("gaeste-wlan-42");
// Long enough at 18 characters to pass the page's own length rule, so it reaches NetworkManager
// and is refused there.
const QString wrongPassphrase = QStringLiteral("not-the-passphrase");
// The D-Bus error a secret agent answers with when the user gives up. DecliningAgent sends it, and
// the tests look for it as the outcome at the end of a secret request's line.
const QString userCanceled = QStringLiteral("org.freedesktop.NetworkManager.SecretAgent.UserCanceled");

// The profile the simulation saves for OrvekHome at start.
QString homeProfile()
{
    // Takes the first profile in libnm's cache, which the tests rely on being OrvekHome even after
    // others were added. Read it before a test deletes the profile; with an empty cache the result
    // is an empty string.
    const QList<NmSavedConnection> saved = nmClient().savedConnections();
    return saved.isEmpty() ? QString() : saved.first().path;
}

// Runs the simulation's command to its end. The wait does not run this process's event loop, so
// the page cannot move on meanwhile. On failure it returns false and leaves *output as it was.
bool nmSim(const QStringList &arguments, QString *output = nullptr)
{
    QProcess process;
    // The command's error text goes straight to the test's log; its standard output is kept for
    // the caller.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral(ORVEK_NM_SIM), arguments);
    // waitForFinished() is also false when the program could not be started. The exit status is
    // tested before the exit code, since the code means nothing after a crash.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning() << "nm-sim" << arguments << "failed";
        return false;
    }
    if (output)
        *output = QString::fromUtf8(process.readAllStandardOutput());
    return true;
}

// The calls NetworkManager got, one line each: "time path member [arguments]".
QStringList calls(const QString &member)
{
    // A failed run gives an empty list, the same as no calls; the warning nmSim() logs tells the
    // two apart.
    QString output;
    nmSim({ "calls", member }, &output);
    return output.split('\n', Qt::SkipEmptyParts);
}

// The requests for secrets NetworkManager made of the agents:
// "time agent identifier profile setting flags=0xN outcome".
QStringList secretRequests()
{
    // The line of a request is rewritten as it proceeds: it ends in " pending" while the sheet is
    // open and later in " secrets", " cancelled" or an error name. The tests therefore read it
    // again and compare its end.
    QString output;
    nmSim({ "secret-requests" }, &output);
    return output.split('\n', Qt::SkipEmptyParts);
}

// The warnings logged since it was made.
class WarningLog
{
public:
    // A Qt message handler is a plain function without an object, so the lines and the previous
    // handler are static. That allows one log at a time, and the lines of an earlier one are
    // cleared here.
    WarningLog()
    {
        s_lines.clear();
        s_previous = qInstallMessageHandler(&WarningLog::handle);
    }
    // Puts the earlier handler back, so the lines stop growing once the test function ends.
    ~WarningLog() { qInstallMessageHandler(s_previous); }
    int count(const QString &part) const
    {
        return int(std::count_if(s_lines.cbegin(), s_lines.cend(), [&](const QString &line) { return line.contains(part); }));
    }

private:
    // Keeps the text of warnings only, then passes messages of every type on, so the test's output
    // stays complete.
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (type == QtWarningMsg)
            s_lines << text;
        if (s_previous)
            s_previous(type, context, text);
    }
    static inline QStringList s_lines;
    static inline QtMessageHandler s_previous = nullptr;
};

// Another secret agent, registered after the shell's and so asked first,
// that declines every request: NetworkManager then fails the activation
// without asking the shell, as when the shell's agent could not register.
class DecliningAgent : public QDBusVirtualObject
{
public:
    bool registerOn(QDBusConnection bus)
    {
        // NetworkManager calls an agent at this fixed path on the connection that registered it.
        // The object must therefore be there before Register is sent, and the tests give it a bus
        // connection of its own.
        if (!bus.registerVirtualObject(QStringLiteral("/org/freedesktop/NetworkManager/SecretAgent"), this))
            return false;
        QDBusMessage call = QDBusMessage::createMethodCall(
            "org.freedesktop.NetworkManager", "/org/freedesktop/NetworkManager/AgentManager",
            "org.freedesktop.NetworkManager.AgentManager", "Register");
        call << QStringLiteral("com.orvek.test.declining");
        return bus.call(call).type() == QDBusMessage::ReplyMessage;
    }
    QString introspect(const QString &) const override { return {}; }
    // GetSecrets is answered with the user-cancelled error and other calls with an empty reply, so
    // NetworkManager is not left waiting. Returning true tells Qt the message was handled;
    // otherwise Qt would add an error reply itself.
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.member() == QLatin1String("GetSecrets"))
            connection.send(message.createErrorReply(userCanceled, QStringLiteral("declined by the test")));
        else
            connection.send(message.createReply());
        return true;
    }
};

// The shown rows as "label", "label lock" for secured ones, "*" when spinning.
QStringList shownRows(State &state)
{
    // Goes through the model the view is given, including the spinner, whereas strengths() and
    // rowOf() read the state's own list.
    WifiNetworkListModel *model = state.availableModel();
    QStringList rows;
    for (int i = 0; i < model->rowCount(); ++i) {
        const QModelIndex at = model->index(i);
        rows << at.data(WifiNetworkListModel::LabelRole).toString()
                + (at.data(WifiNetworkListModel::SecuredRole).toBool() ? " lock" : "")
                + (at.data(WifiNetworkListModel::SpinningRole).toBool() ? " *" : "");
    }
    return rows;
}

QList<int> strengths(State &state)
{
    QList<int> result;
    for (const auto &row : state.availableNetworks())
        result << row.b().a();
    return result;
}

// Gives the first match. OrvekHome has two access points, so its label finds the stronger one, as
// the list is sorted by strength. A nameless access point is found as "hidden"; -1 means the label
// is not listed.
int rowOf(State &state, const QString &label)
{
    for (int i = 0; i < state.availableNetworks().size(); ++i)
        if (state.availableNetworks().at(i).a() == label)
            return i;
    return -1;
}

// Every answer libnm's connection got before this one has been handled:
// NetworkManager answers in order.
bool roundTrip()
{
    // Used before checking that something was not sent. Once this answer is here, calls made
    // earlier on the same connection have reached NetworkManager and would show in calls(). What
    // the answer says does not matter, as the callback ignores both arguments.
    QObject context;
    bool answered = false;
    nmClient().getSettings(QStringLiteral("/org/freedesktop/NetworkManager/Settings"), &context, [&](const auto &, const auto &) { answered = true; });
    return QTest::qWaitFor([&] { return answered; }, 10000);
}

// The settings NetworkManager keeps for a profile, as libnm's cache has them.
std::optional<NmSettingsDict> storedProfile(const QString &path)
{
    // Reads the cache without waiting, so a profile libnm has not heard of yet gives nullopt;
    // settingsNow() asks NetworkManager instead.
    for (const NmSavedConnection &saved : nmClient().savedConnections())
        if (saved.path == path)
            return saved.settings;
    return std::nullopt;
}

// A profile's settings as NetworkManager answers GetSettings now.
std::optional<NmSettingsDict> settingsNow(const QString &path)
{
    // Two cases end in nullopt: no answer within 30 seconds, and an answer that carried no
    // settings.
    QObject context;
    bool answered = false;
    std::optional<NmSettingsDict> settings;
    nmClient().getSettings(path, &context, [&](const std::optional<NmSettingsDict> &s, const auto &) {
        settings = s;
        answered = true;
    });
    if (!QTest::qWaitFor([&] { return answered; }, 30000))
        return std::nullopt;
    return settings;
}

// A missing section and a missing key both give an invalid QVariant, so callers use isValid() to
// tell "not there" from an empty value.
QVariant valueIn(const NmSettingsDict &settings, const QString &sectionName, const QString &key)
{
    const NmSettingsSection *found = section(settings, sectionName);
    const QVariant *value = found ? found->value(key) : nullptr;
    return value ? *value : QVariant();
}

// The IPv4 DNS servers as text. libnm writes "dns-data"; other tools may
// write the older "dns", addresses in network byte order.
QStringList ipv4DnsServers(const NmSettingsDict &settings)
{
    const QVariant data = valueIn(settings, QStringLiteral("ipv4"), QStringLiteral("dns-data"));
    if (data.isValid())
        return data.toStringList();
    QStringList servers;
    for (const QVariant &server : valueIn(settings, QStringLiteral("ipv4"), QStringLiteral("dns")).toList()) {
        const quint32 address = qFromBigEndian(server.toUInt());
        servers << QStringLiteral("%1.%2.%3.%4").arg(address >> 24).arg((address >> 16) & 0xff)
                       .arg((address >> 8) & 0xff).arg(address & 0xff);
    }
    return servers;
}

// Keeps the order of the dictionary, so a comparison also checks the order in which the sections
// were written.
QStringList sectionNames(const NmSettingsDict &settings)
{
    QStringList names;
    for (const NmSettingsSection &section : settings)
        names << section.name;
    return names;
}

// Gives a row of the connected panel as "name=value", such as "Signals=82": row 0 is the signal, 1
// the security, 2 the address. Call it only while the panel shows, since pairedNetwork() is empty
// in the lists.
QString detail(State &state, int row)
{
    const auto &rows = state.pairedNetwork()->b();
    return rows.at(row).a() + '=' + rows.at(row).b().b();
}

} // namespace

// The functions need different simulations: connectedAtOpening() wants OrvekHome connected from
// the start, noWirelessDevice() no Wi-Fi device. Many also count calls from zero, so a check such
// as one Delete in all holds only when no earlier function left calls behind.
class WifiStateTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<State> open()
    {
        // Nothing is waited for, so the caller sees the page as it stands right after opening,
        // before an answer could arrive.
        auto state = std::make_unique<State>();
        state->open();
        return state;
    }

    // A page whose available list holds all four access points and whose
    // saved list has been read.
    std::unique_ptr<State> openWithLists()
    {
        // The fourth access point appears only with a completed scan, so four rows also mean that
        // a scan has finished. On a time-out the page is still returned; the warning shows what
        // was listed when the caller's next check fails.
        auto state = open();
        if (!QTest::qWaitFor([&] { return state->availableNetworks().size() == 4 && !state->savedNetworks().isEmpty(); },
                             scanMs))
            qWarning() << "lists not complete:" << shownRows(*state) << state->savedNetworks();
        return state;
    }

    // A page whose attempt on the café network with a wrong passphrase has
    // brought NetworkManager's request for a new one: the re-entry sheet.
    // `asked` follows the page's password requests from the first on.
    std::unique_ptr<State> openAtReEntry(std::unique_ptr<QSignalSpy> &asked)
    {
        auto state = openWithLists();
        // Made before the tap, because the first request is emitted during the tap itself. Its
        // arguments are the request number, the SSID, whether this is a re-entry, and the key
        // management.
        asked = std::make_unique<QSignalSpy>(state.get(), &State::passwordRequested);
        tap(*state, cafe);
        // Without this test first() would read an empty list if the tap asked nothing. The second
        // request then comes only after NetworkManager has refused the wrong passphrase.
        if (asked->size() == 1)
            state->submitPassword(asked->first().at(0).toInt(), wrongPassphrase);
        if (!QTest::qWaitFor([&] { return asked->size() == 2; }, connectMs))
            qWarning() << "no re-entry sheet";
        return state;
    }


    // Taps the first row labelled `label`.
    static void tap(State &state, const QString &label)
    {
        // A label that is not listed marks the test as failed, but QVERIFY2 leaves only this
        // helper and the calling function goes on. Callers therefore wait for the row first when
        // it depends on a scan.
        const int row = rowOf(state, label);
        QVERIFY2(row >= 0, qPrintable(label));
        state.tapAvailable(row);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // When this fails, QtTest skips the test functions, so nothing connects to, changes or
        // deletes networks on the real system bus.
        QVERIFY2(qEnvironmentVariableIsSet("DBUS_SYSTEM_BUS_ADDRESS"),
                 "run through sim/with-services.sh, never on the machine's system bus");
        // The client is shared by the page and the helpers. The connection is made asynchronously,
        // so the tests start once it is ready and use nmClient() without checking again.
        nmClient().connectAsync();
        QTRY_VERIFY_WITH_TIMEOUT(nmClient().isReady(), 20000);
    }

    void opensOnTheListsAndWaitsForTheFirstScan()
    {
        auto state = open();
        QCOMPARE(state->view(), State::Lists);
        // The checks down to the saved list run before the event loop turns, so no answer can have
        // come in yet: the single rebuild is the one made by opening.
        QCOMPARE(state->rebuildCount(), 1);
        QVERIFY(!state->wirelessDevice().isEmpty());
        QVERIFY(!state->hasAvailable()); // the large loading indicator
        QVERIFY(!state->lastScanSeen().has_value());
        QVERIFY(state->shownSavedNetworks().isEmpty()); // "No saved networks"

        QTRY_VERIFY_WITH_TIMEOUT(state->hasAvailable(), scanMs);
        QVERIFY(state->lastScanSeen().has_value());
        QCOMPARE(state->scannedAccessPoints().size(), state->availableNetworks().size());
        // The first results must come from the one scan asked for at opening; a second request by
        // now would mean the page scans without waiting.
        QCOMPARE(calls("RequestScan").size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(state->savedNetworks(), QStringList { "OrvekHome" }, scanMs);
        QCOMPARE(state->savedConnections().value("OrvekHome"), QStringList { homeProfile() });
    }

    void listsEveryAccessPointStrongestFirst()
    {
        auto state = openWithLists();
        // The 2.4 GHz base station of OrvekHome comes with the first completed scan.
        QCOMPARE(shownRows(*state), (QStringList { "OrvekHome lock", "Orvek-Guest", "OrvekHome lock", cafe + " lock" }));
        // Sorted by strength, not grouped by name: the two base stations of OrvekHome stand at 82
        // and 57 with the guest network's 64 between them.
        QCOMPARE(strengths(*state), (QList<int> { 82, 64, 57, 38 }));

        // An empty SSID is a network that hides its name. At strength 90 it must come first,
        // labelled "hidden", while Faint at 3 goes to the end of the list.
        QVERIFY(nmSim({ "add-ap", "--ssid-hex", "", "90" }));
        QVERIFY(nmSim({ "add-ap", "Faint", "3", "--secured", "faint-pass" }));
        QTRY_COMPARE_WITH_TIMEOUT(state->availableNetworks().size(), 6, scanMs);
        QCOMPARE(shownRows(*state).first(), QStringLiteral("hidden"));
        QCOMPARE(shownRows(*state).last(), QStringLiteral("Faint lock"));
        QCOMPARE(strengths(*state), (QList<int> { 90, 82, 64, 57, 38, 3 }));
        // Row i is access point i.
        for (int i = 0; i < state->availableNetworks().size(); ++i) {
            // A tap goes by row number, so the access point list and the shown list must run in
            // step. Comparing strengths shows a shift at once, as the six values differ.
            const std::optional<NmAccessPoint> ap = nmClient().accessPoint(state->scannedAccessPoints().at(i));
            QVERIFY(ap);
            QCOMPARE(ap->strength, state->availableNetworks().at(i).b().a());
        }
    }

    // An access point whose name is not UTF-8 is left out, and logged once
    // by its object path; the others are listed.
    void undecodableSsidIsLeftOut()
    {
        WarningLog log;
        auto state = openWithLists();
        const QStringList before = shownRows(*state);
        QString undecodable;
        // The byte 0xFF cannot occur in UTF-8, so this name has no text form. At strength 70 it
        // would stand second if it were listed.
        QVERIFY(nmSim({ "add-ap", "--ssid-hex", "fffe70", "70" }, &undecodable));
        undecodable = undecodable.trimmed();
        // Serves as a marker: it is added after the undecodable access point, so once it is listed
        // that one has been there to be seen as well.
        QVERIFY(nmSim({ "add-ap", "Later", "20" }));
        QTRY_VERIFY_WITH_TIMEOUT(shownRows(*state).contains("Later"), scanMs);
        QCOMPARE(shownRows(*state), before + QStringList { "Later" });
        QVERIFY(!state->scannedAccessPoints().contains(undecodable));
        // Two more completed scans: still one line.
        for (int scan = 0; scan < 2; ++scan) {
            // lastScanSeen() moves on with every completed scan, so a larger value means one more
            // pass over the undecodable access point and one more chance to log it twice.
            const qint64 seen = *state->lastScanSeen();
            QTRY_VERIFY_WITH_TIMEOUT(*state->lastScanSeen() > seen, scanMs);
        }
        QCOMPARE(log.count(undecodable), 1);
    }

    void savedListHoldsOnlyWifiProfiles()
    {
        auto state = open();
        // Two profiles that are not Wi-Fi, which neither the shown list nor the index may pick up.
        QVERIFY(nmSim({ "add-profile", "Office VPN", "--type", "vpn" }));
        QVERIFY(nmSim({ "add-profile", "Wired", "--type", "ethernet" }));
        QVERIFY(nmSim({ "add-profile", "Garden", "--psk", "garden-pass" }));
        QVERIFY(nmSim({ "add-profile", "OrvekHome" })); // saved twice: listed twice
        QSignalSpy rebuilt(state.get(), &State::rebuilt);
        state->setSelectedList(1);
        // The switch rebuilds within the call, before NetworkManager could say anything new.
        QCOMPARE(rebuilt.size(), 1);
        QCOMPARE(state->selectedList(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(state->shownSavedNetworks(),
                                  (QStringList { "OrvekHome", "Garden", "OrvekHome" }), scanMs);
        // The index keeps every profile of an SSID saved twice.
        QCOMPARE(state->savedConnections().value("OrvekHome").size(), 2);
        QCOMPARE(state->savedConnections().value("OrvekHome").first(), homeProfile());
        // Two names, OrvekHome with two paths and Garden with one: the VPN and the wired profile
        // would raise this to four.
        QCOMPARE(state->savedConnections().size(), 2);
    }

    // Profiles the record cannot read (other tools write them) are left out,
    // each logged once by its object path; the others are listed.
    void unreadableProfileIsLeftOut()
    {
        WarningLog log;
        auto state = openWithLists();
        QCOMPARE(state->savedNetworks(), QStringList { "OrvekHome" });
        QString noIpv6;
        QString noMode;
        // The first profile lacks a whole section, the second a single key in its Wi-Fi section.
        // Kitchen is added last, so once it is listed both have been read.
        QVERIFY(nmSim({ "add-profile", "Broken", "--omit", "ipv6" }, &noIpv6));
        QVERIFY(nmSim({ "add-profile", "Attic", "--no-mode" }, &noMode));
        QVERIFY(nmSim({ "add-profile", "Kitchen" }));
        QTRY_COMPARE_WITH_TIMEOUT(state->savedNetworks(), (QStringList { "OrvekHome", "Kitchen" }), scanMs);
        // Two refresher ticks (one completed scan each) later: one line each.
        for (int tick = 0; tick < 2; ++tick) {
            const qint64 seen = *state->lastScanSeen();
            QTRY_VERIFY_WITH_TIMEOUT(*state->lastScanSeen() > seen, scanMs);
        }
        QCOMPARE(state->savedNetworks(), (QStringList { "OrvekHome", "Kitchen" }));
        // The bracket marks the end of the path in the log line. Without it a path ending in /2
        // would also be counted in lines about /21.
        QCOMPARE(log.count(noIpv6.trimmed() + ')'), 1);
        QCOMPARE(log.count(noMode.trimmed() + ')'), 1);
    }

    void savedNetworkConnectsWithoutAsking()
    {
        auto state = openWithLists();
        QSignalSpy asked(state.get(), &State::passwordRequested);
        tap(*state, "OrvekHome");
        // Set within the tap, before NetworkManager has answered, so the rows can spin at once.
        QCOMPARE(state->connectingSsid(), QStringLiteral("OrvekHome"));
        QVERIFY(state->connecting());
        // Both base stations spin.
        QCOMPARE(shownRows(*state), (QStringList { "OrvekHome lock *", "Orvek-Guest", "OrvekHome lock *", cafe + " lock" }));
        // Row 1 is Orvek-Guest. Were this tap taken, the connecting SSID would change and a second
        // activation would start.
        state->tapAvailable(1); // disabled while connecting
        QCOMPARE(state->connectingSsid(), QStringLiteral("OrvekHome"));

        QTRY_COMPARE_WITH_TIMEOUT(state->view(), State::Paired, connectMs);
        QVERIFY(asked.isEmpty());
        // The profile exists already, so the page activates it as it is: no new profile, and one
        // activation that names its path.
        QVERIFY(calls("AddConnection").isEmpty());
        const QStringList activations = calls("ActivateConnection");
        QCOMPARE(activations.size(), 1);
        QVERIFY2(activations.first().contains(homeProfile()), qPrintable(activations.first()));
        QVERIFY(!state->connectingSsid());
        QCOMPARE(state->pairedNetwork()->a(), QStringLiteral("OrvekHome"));
        // The strength of the first OrvekHome row, the one tapped, not the 57 of the weaker base
        // station.
        QCOMPARE(detail(*state, 0), QStringLiteral("Signals=82"));
        QCOMPARE(detail(*state, 1), QStringLiteral("Security=wpa-psk"));
        QCOMPARE(state->pairedNetwork()->b().at(1).b().a(), State::shieldGlyph);
        QCOMPARE(detail(*state, 2), QStringLiteral("Ip=192.168.20.37"));
        QVERIFY(state->disconnectEnabled());
        // The form QML reads: a map with the SSID and the list of the three rows checked above.
        const QVariantMap shown = state->pairedNetworkForView().toMap();
        QCOMPARE(shown.value("ssid").toString(), QStringLiteral("OrvekHome"));
        QCOMPARE(shown.value("rows").toList().size(), 3);
    }

    void connectedAtOpening()
    {
        auto state = open();
        // Needs a simulation that is connected from the start; the page then turns to the panel
        // without a tap.
        QTRY_COMPARE_WITH_TIMEOUT(state->view(), State::Paired, connectMs);
        QCOMPARE(state->pairedNetwork()->a(), QStringLiteral("OrvekHome"));
        QVERIFY(!state->pairedConnection().isEmpty());
        // No scan while the panel shows.
        QSignalSpy rebuilt(state.get(), &State::rebuilt);
        // That nothing happens can only be shown by waiting: two refresher intervals and half a
        // second more, in which a rebuild or a scan would have come.
        QVERIFY(!rebuilt.wait(2 * State::refresherMs + 500));
        QVERIFY(calls("RequestScan").isEmpty());
    }

    void securedNetworkAsksForThePassphrase()
    {
        auto state = openWithLists();
        QSignalSpy asked(state.get(), &State::passwordRequested);
        // A row that shows another network than the one pressed (a scan
        // changed it during the tap) takes no tap.
        state->tapAvailable(rowOf(*state, cafe), QStringLiteral("Orvek-Guest"));
        // The second argument of tapAvailable() is the label the finger went down on. It differs
        // from the label now in that row, so the tap is dropped before anything starts.
        QVERIFY(asked.isEmpty());
        QVERIFY(!state->connecting());

        state->tapAvailable(rowOf(*state, cafe), cafe);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().at(1).toString(), cafe);
        QCOMPARE(asked.first().at(2).toBool(), false);
        // The list counts as busy from the moment the sheet opens, not just from the time a
        // passphrase is sent.
        QVERIFY(state->connecting());

        // Closing the sheet re-enables the list.
        const int before = state->rebuildCount();
        // The request number says which sheet was closed. The page gives up the attempt and
        // rebuilds once.
        state->passwordSheetClosed(asked.first().at(0).toInt());
        QVERIFY(!state->connecting());
        QCOMPARE(state->rebuildCount(), before + 1);
        // Without the round trip a profile on its way to NetworkManager would not show yet, and
        // the check for no calls would pass too early.
        QVERIFY(roundTrip());
        QVERIFY(calls("AddConnection").isEmpty());

        // A passphrase NetworkManager would refuse is not sent: the sheet stays.
        tap(*state, cafe);
        QCOMPARE(asked.size(), 2);
        const int request = asked.last().at(0).toInt();
        // WPA2 takes 8 to 63 characters, or 64 hexadecimal digits as a ready key. So these fail as
        // empty, as 7 characters, as 64 characters that are not digits ('x'), and as 65, one too
        // many even for digits.
        for (const QString &refused : { QString(), QStringLiteral("7-chars"), QString(64, 'x'), QString(65, 'a') })
            state->submitPassword(request, refused);
        QVERIFY(roundTrip());
        QVERIFY(calls("AddConnection").isEmpty());
        QVERIFY(state->connecting());

        // The same request number still works after the four refusals, as the sheet was not
        // closed.
        state->submitPassword(request, cafePassphrase);
        QTRY_COMPARE_WITH_TIMEOUT(calls("AddConnection").size(), 1, 30000);
        const QString added = calls("AddConnection").last();
        QVERIFY2(added.contains("\"802-11-wireless-security\": {\"key-mgmt\": \"wpa-psk\", \"auth-alg\": \"open\", \"psk\": \""
                                + cafePassphrase + "\"}"),
                 "the passphrase is not as typed");
        // Written in order, nothing else.
        QVERIFY2(QRegularExpression(R"(\[\{"connection": \{"type": "802-11-wireless", "uuid": "[0-9a-f-]{36}", "id": "Café-Gäste"\}, )"
                                    R"("802-11-wireless": \{"ssid": "Café-Gäste", "mode": "infrastructure"\}, )"
                                    R"("ipv4": \{"method": "auto"\}, "ipv6": \{"method": "auto"\}, "802-11-wireless-security")")
                     .match(added).hasMatch(),
                 "the profile is not as written");
        // The activation follows the answer to AddConnection, because the path of the new profile
        // is known only from there.
        QTRY_COMPARE_WITH_TIMEOUT(calls("ActivateConnection").size(), 1, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(state->view(), State::Paired, connectMs);
    }

    // Wrong passphrase: NetworkManager asks the shell's agent, the page shows
    // the re-entry sheet, and the right passphrase goes into the same profile.
    void wrongPassphraseAsksAgain()
    {
        // The agent registers on its own time. Without it NetworkManager would have nobody to ask,
        // and the page would take the other way, through the failed activation.
        QTRY_VERIFY_WITH_TIMEOUT(WifiSecretAgent::instance().isRegistered(), 20000);
        std::unique_ptr<QSignalSpy> asked;
        auto state = openAtReEntry(asked);
        QCOMPARE(asked->size(), 2);
        QCOMPARE(asked->last().at(1).toString(), cafe);
        QCOMPARE(asked->last().at(2).toBool(), true);
        QCOMPARE(state->connectingSsid(), cafe);
        QCOMPARE(secretRequests().size(), 1);
        QVERIFY2(secretRequests().first().contains("802-11-wireless-security flags=0x7 pending"),
                 qPrintable(secretRequests().first()));

        const int request = asked->last().at(0).toInt();
        state->submitPassword(request, QStringLiteral("short")); // refused by the rule: the sheet stays
        QVERIFY(roundTrip());
        // "short" has five characters and is stopped by the page, so the request in NetworkManager
        // is still open and can take the right passphrase next.
        QVERIFY(secretRequests().first().endsWith(" pending"));
        state->submitPassword(request, cafePassphrase);
        QTRY_COMPARE_WITH_TIMEOUT(state->view(), State::Paired, connectMs);
        QCOMPARE(state->pairedNetwork()->a(), cafe);
        // The passphrase went back as the answer to NetworkManager's own request, so the first
        // activation simply goes on.
        QVERIFY(secretRequests().first().endsWith(" secrets"));
        // One profile, updated by NetworkManager itself.
        QCOMPARE(calls("AddConnection").size(), 1);
        QCOMPARE(calls("Update").size(), 0);
        QCOMPARE(calls("Delete").size(), 0);
        QCOMPARE(asked->size(), 2);
        // The page never keeps the passphrase.
        QVERIFY(!state->pairedNetworkForView().toString().contains(cafePassphrase));
        // One saved café entry: the wrong attempt and the right one share a profile.
        QTRY_COMPARE_WITH_TIMEOUT(state->savedNetworks().count(cafe), 1, scanMs);
    }

    // Closing the re-entry sheet declines NetworkManager's request: the
    // activation fails at once and the list is usable again.
    void closedReEntryDeclines()
    {
        QTRY_VERIFY_WITH_TIMEOUT(WifiSecretAgent::instance().isRegistered(), 20000);
        std::unique_ptr<QSignalSpy> asked;
        auto state = openAtReEntry(asked);
        QCOMPARE(asked->size(), 2);
        QVERIFY(state->connecting());
        // The decline travels to NetworkManager and the failed activation comes back, so the end
        // of the attempt is waited for.
        state->passwordSheetClosed(asked->last().at(0).toInt());
        QTRY_VERIFY_WITH_TIMEOUT(!state->connecting(), connectMs);
        QVERIFY2(secretRequests().first().endsWith(userCanceled), qPrintable(secretRequests().first()));
        QTRY_VERIFY_WITH_TIMEOUT(nmClient().deviceActiveConnection(state->wifiDevice()).isEmpty(), connectMs);
        QCOMPARE(state->view(), State::Lists);
        // A cancelled request must not be taken for another wrong passphrase, or a third request
        // would bring the sheet straight back. No message is shown either, since the user closed
        // the sheet.
        QCOMPARE(asked->size(), 2); // no other sheet
        QVERIFY(state->message().isEmpty());
    }

    // The page closing declines what it holds.
    void closedPageDeclines()
    {
        QTRY_VERIFY_WITH_TIMEOUT(WifiSecretAgent::instance().isRegistered(), 20000);
        std::unique_ptr<QSignalSpy> asked;
        auto state = openAtReEntry(asked);
        asked.reset();
        QVERIFY(secretRequests().first().endsWith(" pending"));
        // Kept before the page goes, because the last check needs the device's path when there is
        // no state left to ask.
        const QString device = state->wifiDevice();
        // Destroying the state stands for closing the page. The open request must still be
        // answered, or the activation would stay waiting for a passphrase.
        state.reset();
        QTRY_VERIFY_WITH_TIMEOUT(secretRequests().first().endsWith(userCanceled), connectMs);
        QTRY_VERIFY_WITH_TIMEOUT(nmClient().deviceActiveConnection(device).isEmpty(), connectMs);
    }

    // NetworkManager stops asking (here: the device is disconnected): the
    // sheet is withdrawn and the list usable again.
    void withdrawnRequestClosesTheSheet()
    {
        QTRY_VERIFY_WITH_TIMEOUT(WifiSecretAgent::instance().isRegistered(), 20000);
        std::unique_ptr<QSignalSpy> asked;
        auto state = openAtReEntry(asked);
        QSignalSpy withdrawn(state.get(), &State::passwordRequestWithdrawn);
        // Sent to NetworkManager directly, past the page, so the page learns of it only through
        // the request being withdrawn.
        QDBusMessage disconnect = QDBusMessage::createMethodCall("org.freedesktop.NetworkManager", state->wifiDevice(),
                                                                 "org.freedesktop.NetworkManager.Device", "Disconnect");
        QCOMPARE(QDBusConnection::systemBus().call(disconnect).type(), QDBusMessage::ReplyMessage);
        QVERIFY(withdrawn.wait(connectMs));
        // The signal carries the number of the request, so the view can close the sheet that
        // belongs to it.
        QCOMPARE(withdrawn.first().at(0).toInt(), asked->last().at(0).toInt());
        QVERIFY(!state->connecting());
        // A late answer from the view changes nothing.
        state->submitPassword(asked->last().at(0).toInt(), cafePassphrase);
        QVERIFY(roundTrip());
        // The late passphrase was dropped: had it been passed on, the line would end in "
        // secrets".
        QVERIFY(secretRequests().first().endsWith(" cancelled"));
    }

    // No request reached the page (the shell's agent could not register):
    // after the activation failed for its secrets the page asks itself, and
    // Connect replaces the passphrase in the same profile and activates it.
    void failedWithoutAgentUpdatesTheProfile()
    {
        // The shell's agent has to be registered first. The declining one then comes later and is
        // the one NetworkManager asks.
        QTRY_VERIFY_WITH_TIMEOUT(WifiSecretAgent::instance().isRegistered(), 20000);
        DecliningAgent declining;
        // A named connection of its own, since an agent belongs to the connection it registered
        // on. The name is given back at the end of the test, so the next test can open it anew.
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SystemBus, QStringLiteral("declining"));
        QVERIFY(declining.registerOn(bus));
        std::unique_ptr<QSignalSpy> asked;
        auto state = openAtReEntry(asked);
        // The second request is made by the page itself here, after the activation failed. It
        // looks the same to the view, with the re-entry flag set.
        QCOMPARE(asked->size(), 2);
        QCOMPARE(asked->last().at(2).toBool(), true);
        QVERIFY(secretRequests().first().contains("com.orvek.test.declining"));
        QCOMPARE(secretRequests().size(), 1); // the shell's agent was never asked
        QVERIFY(state->connecting());

        state->submitPassword(asked->last().at(0).toInt(), cafePassphrase);
        QTRY_COMPARE_WITH_TIMEOUT(state->view(), State::Paired, connectMs);
        QCOMPARE(calls("AddConnection").size(), 1);
        QCOMPARE(calls("Update").size(), 0);
        // The page changes the passphrase with one Update2 call. With no pending request to answer
        // it must then activate the profile again, which makes the second ActivateConnection.
        QCOMPARE(calls("Update2").size(), 1);
        QVERIFY2(calls("Update2").first().contains(cafe), "not the café profile");
        QCOMPARE(calls("ActivateConnection").size(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(state->savedNetworks().count(cafe), 1, scanMs);
        QDBusConnection::disconnectFromBus(QStringLiteral("declining"));
    }

    // The same for a profile another tool made, with settings the page's
    // own record does not carry: the failed profile gets the new passphrase
    // and keeps every one of them (autoconnect off, the static address, ...).
    void reEntryKeepsTheWholeProfile()
    {
        QTRY_VERIFY_WITH_TIMEOUT(WifiSecretAgent::instance().isRegistered(), 20000);
        // Starts with the wrong passphrase, so the first activation is bound to fail and lead to
        // the re-entry.
        const HandMadeWifiProfile made { cafe, cafe.toUtf8(), QStringLiteral("wpa-psk"), wrongPassphrase };
        const QString profile = made.addTo(nm_client_get_dbus_connection(nmClient().client()));
        QVERIFY(!profile.isEmpty());
        const std::optional<NmSettingsDict> before = settingsNow(profile);
        QVERIFY(before);
        // Makes sure that the profile really holds unusual settings before the comparison; with
        // default values the later checks could pass even if the page had written the profile
        // afresh.
        QCOMPARE(valueIn(*before, "connection", "autoconnect"), QVariant(false));
        QCOMPARE(valueIn(*before, "ipv4", "method"), QVariant(QStringLiteral("manual")));
        DecliningAgent declining;
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SystemBus, QStringLiteral("declining"));
        QVERIFY(declining.registerOn(bus));

        auto state = openWithLists();
        // The page must know the profile before the tap. Otherwise the tap would count as a new
        // network and open the sheet at once, without the re-entry flag.
        QTRY_COMPARE_WITH_TIMEOUT(state->savedNetworks().count(cafe), 1, scanMs);
        QSignalSpy asked(state.get(), &State::passwordRequested);
        tap(*state, cafe); // saved: activated without asking, and refused
        // The first request is already the re-entry here, since the stored passphrase was tried
        // without a sheet.
        QTRY_COMPARE_WITH_TIMEOUT(asked.size(), 1, connectMs);
        QCOMPARE(asked.first().at(2).toBool(), true);
        QCOMPARE(asked.first().at(3).toString(), QStringLiteral("wpa-psk"));
        state->submitPassword(asked.first().at(0).toInt(), cafePassphrase);
        QTRY_COMPARE_WITH_TIMEOUT(state->view(), State::Paired, connectMs);

        QCOMPARE(calls("Update").size(), 0);
        QCOMPARE(calls("Update2").size(), 1);
        QCOMPARE(calls("AddConnection").size(), 1); // the hand-made one: no second profile
        // Read from NetworkManager anew and not from libnm's cache, which may still hold the state
        // before the update.
        const std::optional<NmSettingsDict> after = settingsNow(profile);
        QVERIFY(after);
        const QList<std::pair<QString, QString>> kept {
            { "connection", "id" },           { "connection", "uuid" },
            { "connection", "autoconnect" },  { "connection", "metered" },
            { "802-11-wireless", "ssid" },    { "802-11-wireless", "mac-address" },
            { "802-11-wireless-security", "key-mgmt" }, { "802-11-wireless-security", "pmf" },
            { "ipv4", "method" },             { "ipv4", "address-data" },
            { "ipv4", "gateway" },
            { "ipv6", "method" },
        };
        // A key missing both before and after would compare as equal, so its presence before is
        // checked first; a failure names the section, the key and both values.
        for (const auto &[sectionName, key] : kept) {
            const QVariant was = valueIn(*before, sectionName, key);
            QVERIFY2(was.isValid(), qPrintable(sectionName + '.' + key + " missing before"));
            QVERIFY2(valueIn(*after, sectionName, key) == was,
                     qPrintable(sectionName + '.' + key + " changed: " + nmValueText(was) + " to "
                                + nmValueText(valueIn(*after, sectionName, key))));
        }
        // The same server, in the key libnm writes it under.
        QCOMPARE(ipv4DnsServers(*before), QStringList { HandMadeWifiProfile::gateway });
        // Compared as text, since the key may change from "dns" to "dns-data" when libnm writes
        // the profile although the server stays the same.
        QCOMPARE(ipv4DnsServers(*after), ipv4DnsServers(*before));
        QTRY_COMPARE_WITH_TIMEOUT(state->savedNetworks().count(cafe), 1, scanMs);
        QDBusConnection::disconnectFromBus(QStringLiteral("declining"));
    }

    // Only NetworkManager's "no secrets" blames the passphrase. A supplicant
    // that gives up (disconnect, configuration, failure, time-out) without
    // need-auth ends the attempt: no re-entry sheet, the profile untouched.
    void supplicantFailureAsksNothing_data()
    {
        // The reason is the number NetworkManager gives for a device's change of state; the row
        // names say what each stands for. The same saved network is tapped in each row, so the
        // reason alone decides.
        QTest::addColumn<uint>("reason");
        QTest::addColumn<bool>("reEntry");
        QTest::newRow("noSecrets") << 7u << true;
        QTest::newRow("supplicantDisconnect") << 8u << false;
        QTest::newRow("supplicantConfigFailed") << 9u << false;
        QTest::newRow("supplicantFailed") << 10u << false;
        QTest::newRow("supplicantTimeout") << 11u << false;
    }
    void supplicantFailureAsksNothing()
    {
        QFETCH(uint, reason);
        QFETCH(bool, reEntry);
        auto state = openWithLists();
        // Set before the tap, as it applies to the next activation that starts.
        QVERIFY(nmSim({ "fail-next-activation", QString::number(reason) }));
        QSignalSpy asked(state.get(), &State::passwordRequested);
        tap(*state, "OrvekHome"); // saved: activated without asking
        QVERIFY(state->connecting());
        // With "no secrets" the attempt is still going on: the sheet is open and the list stays
        // disabled. The checks below are for the other four reasons, where the attempt is over.
        if (reEntry) {
            QTRY_COMPARE_WITH_TIMEOUT(asked.size(), 1, connectMs);
            QCOMPARE(asked.first().at(2).toBool(), true);
            QVERIFY(state->connecting());
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(!state->connecting(), connectMs);
        // A request or an update caused by the failure would have come in by the end of this round
        // trip, so the empty counts below mean something.
        QVERIFY(roundTrip());
        QVERIFY(asked.isEmpty());
        QCOMPARE(calls("Update2").size(), 0);
        QCOMPARE(calls("Update").size(), 0);
        QCOMPARE(state->view(), State::Lists);
    }

    // WPA3 (SAE) takes a passphrase WPA2 refuses: the sheet is told, and
    // seven characters join.
    void saePassphraseJoins()
    {
        auto state = openWithLists();
        // Seven characters, one fewer than WPA2 allows. The same length is refused in
        // securedNetworkAsksForThePassphrase().
        const QString sevenChars = QStringLiteral("seven!7");
        QVERIFY(nmSim({ "add-ap", "Loft", "95", "--secured", sevenChars, "--sae" }));
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(*state, "Loft") >= 0, scanMs);
        QSignalSpy asked(state.get(), &State::passwordRequested);
        tap(*state, "Loft");
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().at(2).toBool(), false);
        // The fourth argument tells the sheet which rule applies; with "wpa-psk" it would refuse
        // this passphrase.
        QCOMPARE(asked.first().at(3).toString(), QStringLiteral("sae"));
        state->submitPassword(asked.first().at(0).toInt(), sevenChars);
        QTRY_COMPARE_WITH_TIMEOUT(calls("AddConnection").size(), 1, 30000);
        QVERIFY2(calls("AddConnection").first().contains("\"key-mgmt\": \"sae\""), "not a WPA3 profile");
        QTRY_COMPARE_WITH_TIMEOUT(state->view(), State::Paired, connectMs);
        QCOMPARE(state->pairedNetwork()->a(), QStringLiteral("Loft"));
    }

    void openNetworkGetsNoSecuritySection()
    {
        auto state = openWithLists();
        QSignalSpy asked(state.get(), &State::passwordRequested);
        tap(*state, "Orvek-Guest");
        QTRY_COMPARE_WITH_TIMEOUT(state->view(), State::Paired, connectMs);
        // An open network goes straight from the tap to AddConnection and the activation, with no
        // sheet between them.
        QVERIFY(asked.isEmpty());
        QCOMPARE(detail(*state, 1), QStringLiteral("Security=None"));
        QCOMPARE(state->pairedNetwork()->b().at(1).b().a(), State::noShieldGlyph);
        QCOMPARE(detail(*state, 0), QStringLiteral("Signals=64"));

        // The page holds the path of the active connection, which is a different object from the
        // saved profile; the client leads from the one to the other.
        const QString profile = nmClient().activeConnectionProfile(state->pairedConnection());
        const std::optional<NmSettingsDict> stored = storedProfile(profile);
        QVERIFY(stored);
        // An empty security section would count as a secured network, so the section must be
        // absent altogether.
        QCOMPARE(sectionNames(*stored), (QStringList { "connection", "802-11-wireless", "ipv4", "ipv6" }));
    }

    void forgetFromTheSavedList()
    {
        QVERIFY(nmSim({ "add-profile", "OrvekHome" }));
        auto state = open();
        state->setSelectedList(1);
        QTRY_COMPARE_WITH_TIMEOUT(state->shownSavedNetworks(), (QStringList { "OrvekHome", "OrvekHome" }), scanMs);
        QSignalSpy confirm(state.get(), &State::forgetConfirmationRequested);
        // Only asks for confirmation. Nothing is deleted until confirmForget() is called, and
        // closing the dialog instead leaves the profiles as they are.
        state->forgetNetwork("OrvekHome");
        QCOMPARE(confirm.size(), 1);
        QCOMPARE(state->forgettingSsid(), QStringLiteral("OrvekHome"));
        QVERIFY(state->forgetting());

        // Copied before the confirmation, which takes the SSID off the page's list; the paths are
        // needed below to check the Delete calls.
        const QStringList indexed = state->savedConnections().value("OrvekHome");
        QCOMPARE(indexed.size(), 2);
        state->confirmForget("OrvekHome");
        // The rows go within the call, before NetworkManager has answered a single Delete.
        QVERIFY(state->shownSavedNetworks().isEmpty()); // every row at once
        QVERIFY(!state->forgetting());
        const int after = state->rebuildCount();
        state->forgetDialogClosed(); // the dialog closes afterwards: nothing changes
        QCOMPARE(state->rebuildCount(), after);

        // Every profile of the SSID is deleted: nothing comes back.
        QTRY_COMPARE_WITH_TIMEOUT(calls("Delete").size(), 2, 30000);
        // The space after the path marks its end in the call's line, so /2 is not found in /21.
        for (const QString &profile : indexed)
            QVERIFY(calls("Delete").join('\n').contains(profile + ' '));
        QSignalSpy rebuilt(state.get(), &State::rebuilt);
        // Two more rebuilds read the saved list again, so a profile that was left over would be
        // back by now.
        QTRY_VERIFY_WITH_TIMEOUT(rebuilt.size() >= 2, scanMs); // two refreshes of the saved list
        QVERIFY(state->shownSavedNetworks().isEmpty());
        QVERIFY(state->message().isEmpty());
    }

    void forgetFromThePanel()
    {
        auto state = openWithLists();
        // Read while the profile still exists; after the confirmation it can no longer be found in
        // the cache.
        const QString home = homeProfile();
        tap(*state, "OrvekHome");
        QTRY_COMPARE_WITH_TIMEOUT(state->view(), State::Paired, connectMs);
        QVERIFY(state->disconnectEnabled());

        state->forgetNetwork("OrvekHome");
        QVERIFY(!state->disconnectEnabled()); // while the dialog is open
        // Closing without confirming leaves the connection alone and makes the Disconnect button
        // usable again.
        state->forgetDialogClosed();
        QVERIFY(state->disconnectEnabled());
        QCOMPARE(state->view(), State::Paired);

        state->forgetNetwork("OrvekHome");
        state->confirmForget("OrvekHome");
        // The panel goes within the call, while the device itself stays connected until
        // NetworkManager has dealt with the Delete. That is why the last check waits.
        QCOMPARE(state->view(), State::Lists); // at once
        QVERIFY(state->pairedConnection().isEmpty());
        QVERIFY(!state->savedNetworks().contains("OrvekHome"));
        QTRY_COMPARE_WITH_TIMEOUT(calls("Delete").size(), 1, 30000);
        QVERIFY(calls("Delete").first().contains(home + ' '));
        QTRY_VERIFY_WITH_TIMEOUT(nmClient().deviceActiveConnection(state->wifiDevice()).isEmpty(), 30000);
    }

    void disconnectReturnsToTheLists()
    {
        auto state = openWithLists();
        tap(*state, "OrvekHome");
        QTRY_COMPARE_WITH_TIMEOUT(state->view(), State::Paired, connectMs);
        state->disconnect();
        QVERIFY(state->disconnecting());
        QVERIFY(!state->disconnectEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(calls("Disconnect").size(), 1, 30000);
        // The call does not turn the view; the refresher does once it sees that the connection is
        // gone. Hence the wait of two intervals and five seconds.
        QTRY_COMPARE_WITH_TIMEOUT(state->view(), State::Lists, 2 * State::refresherMs + 5000);
        QVERIFY(!state->disconnecting());
        QVERIFY(!state->pairedNetwork());
    }

    void panelWithoutIpv4Address()
    {
        // QtDBus can send nested lists only after their types are registered; without this the two
        // Set calls below would fail.
        qDBusRegisterMetaType<QList<QVariantMap>>();
        qDBusRegisterMetaType<QList<QList<uint>>>();
        const auto setProperty = [](const QString &name, const QVariant &value) {
            QDBusMessage set = QDBusMessage::createMethodCall("org.freedesktop.NetworkManager",
                                                              "/org/freedesktop/NetworkManager/IP4Config/1",
                                                              "org.freedesktop.DBus.Properties", "Set");
            set << QStringLiteral("org.freedesktop.NetworkManager.IP4Config") << name
                << QVariant::fromValue(QDBusVariant(value));
            return QDBusConnection::systemBus().call(set).type() == QDBusMessage::ReplyMessage;
        };
        // The address stands in two properties, the newer AddressData and the older Addresses.
        // Both are emptied, so that no address can be found through either.
        QVERIFY(setProperty("AddressData", QVariant::fromValue(QList<QVariantMap>())));
        QVERIFY(setProperty("Addresses", QVariant::fromValue(QList<QList<uint>>())));

        auto state = openWithLists();
        tap(*state, "OrvekHome");
        QTRY_COMPARE_WITH_TIMEOUT(state->view(), State::Paired, connectMs);
        // The row stays in place with its usual glyph and a text of its own, so the panel keeps
        // three rows.
        QCOMPARE(detail(*state, 2), "Ip=" + State::noAddressText);
        QCOMPARE(state->pairedNetwork()->b().at(2).b().a(), State::globeGlyph);
    }

    // A refused call is told in words for a while; its D-Bus error goes to
    // the log only, and the list is usable again at once.
    void refusedConnectShowsWords_data()
    {
        QTest::addColumn<QString>("refused");
        QTest::addColumn<QString>("row");
        // The guest network has no profile, so its tap starts with AddConnection, while OrvekHome
        // is saved and goes straight to ActivateConnection. Each row of the table thus hits the
        // call that is refused.
        QTest::newRow("AddConnection") << "AddConnection" << "Orvek-Guest";
        QTest::newRow("ActivateConnection") << "ActivateConnection" << "OrvekHome";
    }
    void refusedConnectShowsWords()
    {
        QFETCH(QString, refused);
        QFETCH(QString, row);
        WarningLog log;
        auto state = openWithLists();
        // The markup in this text would be noticed if it got into the page's message; it must turn
        // up in the log alone, in one line.
        QVERIFY(nmSim({ "refuse", refused, "--message", "<b>no</b> way" }));
        QSignalSpy message(state.get(), &State::messageChanged);
        tap(*state, row);
        QVERIFY(message.wait(30000));
        // The wording is the same for both calls and names the network, not the call that was
        // refused.
        QCOMPARE(state->message(), "Could not connect to " + isolated(row));
        QVERIFY(!state->connecting());
        QCOMPARE(state->view(), State::Lists);
        QCOMPARE(log.count(QStringLiteral("<b>no</b> way")), 1);
        QCOMPARE(log.count(QStringLiteral("org.freedesktop.NetworkManager.")), 1);
        if (refused == "AddConnection")
            QVERIFY(calls("ActivateConnection").isEmpty());
        // Transient.
        QTRY_VERIFY_WITH_TIMEOUT(state->message().isEmpty(), State::messageMs + 5000);
        // Usable again.
        QVERIFY(nmSim({ "allow", "all" }));
        tap(*state, row);
        QTRY_COMPARE_WITH_TIMEOUT(state->view(), State::Paired, connectMs);
    }

    void refusedDeleteComesBack()
    {
        WarningLog log;
        auto state = open();
        QTRY_COMPARE_WITH_TIMEOUT(state->savedNetworks(), QStringList { "OrvekHome" }, scanMs);
        QVERIFY(nmSim({ "refuse", "Delete" }));
        QSignalSpy message(state.get(), &State::messageChanged);
        state->forgetNetwork("OrvekHome");
        state->confirmForget("OrvekHome");
        // The row disappears on confirmation, before the answer. When the Delete is refused the
        // profile still exists, and the next reading of the saved list brings it back.
        QVERIFY(state->savedNetworks().isEmpty());
        QVERIFY(message.wait(30000));
        QCOMPARE(state->message(), "Could not forget " + isolated("OrvekHome"));
        QCOMPARE(log.count(QStringLiteral("org.freedesktop.NetworkManager.Settings.Failed")), 1);
        QTRY_COMPARE_WITH_TIMEOUT(state->savedNetworks(), QStringList { "OrvekHome" }, scanMs);
    }

    // A new profile's key management follows the access point: WPA3 only
    // (SAE without PSK) gets "sae", mixed WPA2/WPA3 keeps "wpa-psk".
    void keyManagementFollowsTheAccessPoint_data()
    {
        QTest::addColumn<uint>("rsnFlags");
        QTest::addColumn<QString>("keyMgmt");
        // The rows differ in two bits: 0x100 stands for PSK and 0x400 for SAE. So 0x588 has both,
        // 0x488 lacks PSK and 0x188 lacks SAE.
        QTest::newRow("saeOnly") << 0x488u << "sae";
        QTest::newRow("pskAndSae") << 0x588u << "wpa-psk";
        QTest::newRow("pskOnly") << 0x188u << "wpa-psk";
    }
    void keyManagementFollowsTheAccessPoint()
    {
        QFETCH(uint, rsnFlags);
        QFETCH(QString, keyMgmt);
        auto state = openWithLists();
        QString path;
        // Added as an ordinary secured network; its flags are then overwritten over D-Bus, so the
        // flags alone decide the result.
        QVERIFY(nmSim({ "add-ap", "Loft", "95", "--secured", "loft-passphrase" }, &path));
        QDBusMessage set = QDBusMessage::createMethodCall("org.freedesktop.NetworkManager", path.trimmed(),
                                                          "org.freedesktop.DBus.Properties", "Set");
        set << QStringLiteral("org.freedesktop.NetworkManager.AccessPoint") << QStringLiteral("RsnFlags")
            << QVariant::fromValue(QDBusVariant(QVariant::fromValue(rsnFlags)));
        QCOMPARE(QDBusConnection::systemBus().call(set).type(), QDBusMessage::ReplyMessage);
        // The key management is chosen from libnm's cached flags, so tapping before the new value
        // has arrived would test the old one. The access point itself may not be cached yet, hence
        // the first half of the condition.
        QTRY_VERIFY_WITH_TIMEOUT(nmClient().accessPoint(path.trimmed()) && nmClient().accessPoint(path.trimmed())->rsnFlags == rsnFlags,
                                 scanMs);
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(*state, "Loft") >= 0, scanMs);
        QSignalSpy asked(state.get(), &State::passwordRequested);
        tap(*state, "Loft");
        QCOMPARE(asked.size(), 1);
        state->submitPassword(asked.first().at(0).toInt(), QStringLiteral("loft-passphrase"));
        QTRY_COMPARE_WITH_TIMEOUT(calls("AddConnection").size(), 1, 30000);
        QVERIFY2(calls("AddConnection").first().contains("\"key-mgmt\": \"" + keyMgmt + "\""), "wrong key management");
    }

    // A row without a name asks for it (and a passphrase when secured); the
    // profile is written for that name and marked hidden.
    void hiddenNetworkAsksForItsName()
    {
        auto state = openWithLists();
        QVERIFY(nmSim({ "add-ap", "--ssid-hex", "", "95" }));
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(*state, "hidden") >= 0, scanMs);
        QSignalSpy hidden(state.get(), &State::hiddenNetworkRequested);
        QSignalSpy asked(state.get(), &State::passwordRequested);
        tap(*state, "hidden");
        QCOMPARE(hidden.size(), 1);
        // False tells the sheet to ask for a name only, as this access point is not secured.
        QCOMPARE(hidden.first().at(1).toBool(), false);
        QVERIFY(asked.isEmpty());
        QVERIFY(state->connecting());
        const int request = hidden.first().at(0).toInt();
        state->submitHiddenNetwork(request, QString(), QString()); // no name: ignored
        // An SSID holds at most 32 bytes, so 33 letters are one too many. As with a refused
        // passphrase, the request stays open for the next try.
        state->submitHiddenNetwork(request, QString(33, 'a'), QString()); // longer than an SSID: ignored
        QVERIFY(roundTrip());
        QVERIFY(calls("AddConnection").isEmpty());
        state->submitHiddenNetwork(request, QStringLiteral("Attic"), QString());
        QTRY_COMPARE_WITH_TIMEOUT(calls("AddConnection").size(), 1, 30000);
        const QString added = calls("AddConnection").first();
        // The hidden mark makes NetworkManager look for the network by its name, since the access
        // point does not announce it.
        QVERIFY2(added.contains("\"802-11-wireless\": {\"ssid\": \"Attic\", \"mode\": \"infrastructure\", \"hidden\": true}"),
                 qPrintable(added));
        QVERIFY(!added.contains("802-11-wireless-security"));
        QTRY_COMPARE_WITH_TIMEOUT(state->view(), State::Paired, connectMs);
        QCOMPARE(state->pairedNetwork()->a(), QStringLiteral("Attic"));

        // Closing the sheet re-enables the list.
        state->disconnect();
        QTRY_COMPARE_WITH_TIMEOUT(state->view(), State::Lists, 2 * State::refresherMs + 5000);
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(*state, "hidden") >= 0, scanMs);
        tap(*state, "hidden");
        // Asked again with a new request, though Attic is now saved: the row has no name by which
        // the profile could be found.
        QCOMPARE(hidden.size(), 2);
        state->passwordSheetClosed(hidden.last().at(0).toInt());
        QVERIFY(!state->connecting());
    }

    void rebuildsOncePerChange()
    {
        auto state = openWithLists();
        QSignalSpy rebuilt(state.get(), &State::rebuilt);
        // Counts the rebuilds made inside one call. The event loop does not run in between, so the
        // refresher cannot add one.
        const auto once = [&](const std::function<void()> &change) {
            rebuilt.clear();
            change();
            return rebuilt.size();
        };
        QCOMPARE(once([&] { state->setSelectedList(1); }), 1);
        // List 1 is already selected, so nothing is rebuilt.
        QCOMPARE(once([&] { state->setSelectedList(1); }), 0);
        QCOMPARE(once([&] { state->setSelectedList(0); }), 1);
        QCOMPARE(once([&] { state->forgetNetwork("OrvekHome"); }), 1);
        QCOMPARE(once([&] { state->forgetDialogClosed(); }), 1);
        QCOMPARE(once([&] { tap(*state, "OrvekHome"); }), 1);
        QTRY_COMPARE_WITH_TIMEOUT(state->view(), State::Paired, connectMs);
        // The same SSID is not rebuilt again while the panel shows.
        rebuilt.clear();
        // The refresher still runs while the panel shows, but finding the same SSID again must not
        // rebuild the page.
        QVERIFY(!rebuilt.wait(2 * State::refresherMs + 500));
        QCOMPARE(once([&] { state->disconnect(); }), 1);
        // A second disconnect still rebuilds, though it changes no property, as
        // signalsOnlyWhatChanged() shows.
        QCOMPARE(once([&] { state->disconnect(); }), 1);
        QTRY_COMPARE_WITH_TIMEOUT(state->view(), State::Lists, 2 * State::refresherMs + 5000);
    }

    // Each step signals the properties it changed, each once, and nothing
    // else; whenever the view turns, the rest of its step is already there.
    void signalsOnlyWhatChanged()
    {
        auto state = openWithLists();
        // A scan since the saved list was read has shown it.
        QTRY_COMPARE_WITH_TIMEOUT(state->shownSavedNetworks(), QStringList { "OrvekHome" }, scanMs);
        PropertySignals heard(state.get());
        // Throws away what was heard before, makes the change and returns the names it signalled
        // within the call, leaving out signals from the refresher.
        const auto step = [&](const std::function<void()> &change) {
            heard.take();
            change();
            return heard.take();
        };
        // Looks at the page at the moment the view changes. For the panel its data must be there
        // and the spinners gone; for the lists the data must be gone and disconnecting off.
        // Otherwise QML would briefly draw a view without its contents. One bad moment leaves this
        // false for good.
        bool wholeStepSeen = true;
        QObject::connect(state.get(), &State::viewChanged, state.get(), [&] {
            const bool spinning = shownRows(*state).join(' ').contains('*');
            if (state->view() == State::Paired)
                wholeStepSeen &= !state->pairedNetworkForView().isNull() && !state->connecting() && !spinning;
            else
                wholeStepSeen &= state->pairedNetworkForView().isNull() && !state->disconnecting();
        });

        QCOMPARE(step([&] { state->setSelectedList(1); }), QStringList { "selectedList" });
        QCOMPARE(step([&] { state->setSelectedList(0); }), QStringList { "selectedList" });
        QCOMPARE(step([&] { state->forgetNetwork("OrvekHome"); }), (QStringList { "disconnectEnabled", "forgetting" }));
        QCOMPARE(step([&] { state->forgetDialogClosed(); }), (QStringList { "disconnectEnabled", "forgetting" }));
        QCOMPARE(step([&] { tap(*state, "OrvekHome"); }), (QStringList { "connecting", "disconnectEnabled" }));
        // Empties the record before the wait, so the next take() holds only what came with the
        // turn to the panel.
        heard.take();
        QTRY_COMPARE_WITH_TIMEOUT(state->view(), State::Paired, connectMs);
        QCOMPARE(heard.take(), (QStringList { "connecting", "disconnectEnabled", "pairedNetwork", "view" }));

        QCOMPARE(step([&] { state->disconnect(); }), (QStringList { "disconnectEnabled", "disconnecting" }));
        // Already disconnecting, so no property changes and no signal goes out.
        QCOMPARE(step([&] { state->disconnect(); }), QStringList {});
        QTRY_COMPARE_WITH_TIMEOUT(state->view(), State::Lists, 2 * State::refresherMs + 5000);
        QCOMPARE(heard.take(), (QStringList { "disconnectEnabled", "disconnecting", "pairedNetwork", "view" }));
        QVERIFY(wholeStepSeen);
    }

    void closedPageIgnoresLateAnswers()
    {
        auto state = openWithLists();
        tap(*state, "Orvek-Guest");
        // Destroyed straight after the tap, with no turn of the event loop between, so the answer
        // to AddConnection finds no page.
        state.reset(); // the settings popup closed while AddConnection is under way
        QTRY_COMPARE_WITH_TIMEOUT(calls("AddConnection").size(), 1, 30000);
        QVERIFY(roundTrip());
        // The call was already sent and still adds the profile; activating it was the page's next
        // step and must not happen any more.
        QVERIFY(calls("ActivateConnection").isEmpty());
        const int scans = calls("RequestScan").size();
        // Two refresher intervals without another scan show that the timer ended with the page.
        QVERIFY(!QTest::qWaitFor([&] { return calls("RequestScan").size() > scans; }, 2 * State::refresherMs + 500));
    }

    void networkManagerRestarts()
    {
        auto state = openWithLists();
        // The page stays open throughout. It has to notice the new NetworkManager by itself, ask
        // for a scan again and refill both lists.
        QVERIFY(nmSim({ "restart" }));
        QTRY_VERIFY_WITH_TIMEOUT(!calls("RequestScan").isEmpty(), scanMs + 10000);
        QTRY_COMPARE_WITH_TIMEOUT(state->availableNetworks().size(), 4, scanMs);
        QTRY_COMPARE_WITH_TIMEOUT(state->savedNetworks(), QStringList { "OrvekHome" }, scanMs);
        // Connecting needs the paths of the new NetworkManager's objects, so this also shows that
        // none from before the restart are in use.
        tap(*state, "OrvekHome");
        QTRY_COMPARE_WITH_TIMEOUT(state->view(), State::Paired, connectMs);
    }

    void noWirelessDevice()
    {
        auto state = open();
        // Needs a simulation without a Wi-Fi device. The view is settled within open(), and the
        // wait below shows that no refresher runs in this state.
        QCOMPARE(state->view(), State::Unavailable);
        QVERIFY(state->wirelessDevice().isEmpty());
        QCOMPARE(state->rebuildCount(), 1);
        QVERIFY(!QTest::qWaitFor([&] { return state->rebuildCount() > 1; }, 2 * State::refresherMs + 500));
        QVERIFY(calls("RequestScan").isEmpty());
    }
};

// Creates a core application without a GUI: the D-Bus answers and the page's timers need an event
// loop, but no window is shown.
QTEST_GUILESS_MAIN(WifiStateTest)
#include "tst_wifi_state.moc"
