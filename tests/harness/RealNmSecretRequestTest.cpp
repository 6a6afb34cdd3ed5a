// A secret request without Wi-Fi hardware, on Debian's NetworkManager
// (sim/with-real-networkmanager.sh): activating an 802.1X profile whose
// password only an agent has makes the daemon ask the registered secret
// agents; without an answer the activation fails for lack of secrets
// (device state reason 7). Each row runs on a fresh daemon of its own.
#include "support/RealNetworkManager.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QTest>

using NmSettingsMap = QMap<QString, QVariantMap>;
// Setting name to the keys and values of that setting, a{sa{sv}} on the bus. QtDBus can pass it as
// an argument only after the registration in initTestCase().
Q_DECLARE_METATYPE(NmSettingsMap)

namespace {

const QString nmService = QStringLiteral("org.freedesktop.NetworkManager");
constexpr int waitMs = 60000; // a loaded machine; each step normally takes milliseconds

// NMDeviceState and NMDeviceStateReason values.
constexpr uint devicePrepare = 40;
constexpr uint deviceNeedAuth = 60;
constexpr uint deviceFailed = 120;
constexpr uint reasonNoSecrets = 7;
// NMSecretAgentGetSecretsFlags: the agent may ask the user.
constexpr uint allowInteraction = 0x1;

// The three arguments of one StateChanged signal in the order in which they are sent.
struct StateChange
{
    uint state;
    uint old;
    uint reason;
};

// One round trip to the bus: the match rules asked for before are in place.
bool busRoundTrip()
{
    // GetId changes nothing. The bus handles the messages of one connection in order, so its reply
    // shows that the match rules sent earlier have been dealt with.
    const QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId"));
    return QDBusConnection::systemBus().call(call, QDBus::Block, waitMs).type() == QDBusMessage::ReplyMessage;
}

} // namespace

// A secret agent as NetworkManager talks to one: it notes every request and
// answers with a password, or refuses as a user who closed the dialog.
class TestSecretAgent : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.NetworkManager.SecretAgent")
public:
    // What one GetSecrets call brought, kept for the checks made after the activation.
    struct Request
    {
        NmSettingsMap connection;
        QString profile;
        QString settingName;
        uint flags;
    };

    explicit TestSecretAgent(bool answers) : m_answers(answers) { }
    QList<Request> requests;

public Q_SLOTS:
    // Exported as a D-Bus method: the slot's name and its argument types have to stay as the
    // daemon calls them. The request is noted before the answer is chosen, so a refused one counts
    // too.
    NmSettingsMap GetSecrets(const NmSettingsMap &connection, const QDBusObjectPath &profile,
                             const QString &settingName, const QStringList &hints, uint flags)
    {
        Q_UNUSED(hints);
        requests.append({connection, profile.path(), settingName, flags});
        if (!m_answers) {
            // Once the error is sent, QtDBus sends no normal reply for this call, so the empty map
            // returned below goes nowhere.
            sendErrorReply(QStringLiteral("org.freedesktop.NetworkManager.SecretAgent.UserCanceled"),
                           QStringLiteral("closed by the user"));
            return {};
        }
        // Only the setting asked for is returned: for "802-1x" the reply is {"802-1x":
        // {"password": "agent-given"}}.
        return {{settingName, {{QStringLiteral("password"), QStringLiteral("agent-given")}}}};
    }
    // Empty, but needed: with no such slots the daemon's calls would get an unknown-method error.
    void CancelGetSecrets(const QDBusObjectPath &, const QString &) { }
    void SaveSecrets(const NmSettingsMap &, const QDBusObjectPath &) { }
    void DeleteSecrets(const NmSettingsMap &, const QDBusObjectPath &) { }

private:
    bool m_answers;
};

class RealNmSecretRequestTest : public QObject
{
    Q_OBJECT

    QList<StateChange> m_changes;

    // Searches the whole history and not the last entry, as the device may have moved on from the
    // failed state by the time this is polled.
    bool failedFromNeedAuthForNoSecrets() const
    {
        return std::any_of(m_changes.cbegin(), m_changes.cend(), [](const StateChange &c) {
            return c.state == deviceFailed && c.old == deviceNeedAuth && c.reason == reasonNoSecrets;
        });
    }
    // Wider than the check above: the old state does not matter. It serves to show that no such
    // failure came at all.
    bool failedForNoSecrets() const
    {
        return std::any_of(m_changes.cbegin(), m_changes.cend(), [](const StateChange &c) {
            return c.state == deviceFailed && c.reason == reasonNoSecrets;
        });
    }
    // Going from 60 back to 40 is taken as the sign that the daemon received the secrets and
    // starts the connection again.
    bool tookTheSecrets() const
    {
        return std::any_of(m_changes.cbegin(), m_changes.cend(), [](const StateChange &c) {
            return c.state == devicePrepare && c.old == deviceNeedAuth;
        });
    }

private Q_SLOTS:
    // Connected by its text signature, so the three uint have to match the signal. As it has
    // parameters, QTest does not run it as a test.
    void onStateChanged(uint state, uint old, uint reason) { m_changes.append({state, old, reason}); }

    void initTestCase()
    {
        // A failure here keeps QTest from running the rows, so nothing is activated.
        QVERIFY2(qEnvironmentVariableIsSet("ORVEK_REAL_NM_CONTROL"),
                 "run through sim/with-real-networkmanager.sh, never on the machine's NetworkManager");
        qDBusRegisterMetaType<NmSettingsMap>();
    }

    void secretRequest_data()
    {
        QTest::addColumn<QString>("agent"); // none, answers, cancels
        QTest::addColumn<int>("requests");
        QTest::addColumn<bool>("noSecrets");
        QTest::newRow("noAgent") << "none" << 0 << true;
        QTest::newRow("agentAnswers") << "answers" << 1 << false;
        QTest::newRow("agentCancels") << "cancels" << 1 << true;
    }
    void secretRequest()
    {
        QFETCH(QString, agent);
        QFETCH(int, requests);
        QFETCH(bool, noSecrets);

        QDBusConnection bus = QDBusConnection::systemBus();
        // Made for "none" as well but then not exported, so its list stays empty and the count
        // below holds for each row.
        TestSecretAgent secretAgent(agent == QStringLiteral("answers"));
        if (agent != QStringLiteral("none")) {
            // Exported before Register is called, as the daemon may ask for secrets as soon as it
            // knows the agent. QtDBus drops the object by itself when it is destroyed at the end
            // of the row.
            QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/NetworkManager/SecretAgent"), &secretAgent,
                                       QDBusConnection::ExportAllSlots));
            QDBusMessage registration = QDBusMessage::createMethodCall(
                nmService, QStringLiteral("/org/freedesktop/NetworkManager/AgentManager"),
                QStringLiteral("org.freedesktop.NetworkManager.AgentManager"), QStringLiteral("Register"));
            registration << QStringLiteral("com.orvek.test.agent");
            const QDBusMessage reply = bus.call(registration, QDBus::Block, waitMs);
            QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
        }

        const std::optional<RealNm::EapScenario> scenario = RealNm::addEapProfile();
        QVERIFY(scenario);
        QVERIFY(bus.connect(nmService, scenario->device, QStringLiteral("org.freedesktop.NetworkManager.Device"),
                            QStringLiteral("StateChanged"), this, SLOT(onStateChanged(uint, uint, uint))));
        // Between the subscription and the activation, so that the first state changes are not
        // missed.
        QVERIFY(busRoundTrip());
        QVERIFY(!RealNm::activate(scenario->profile, scenario->device).isEmpty());

        if (noSecrets) {
            // The wait runs the event loop, in which both StateChanged and the daemon's GetSecrets
            // calls are delivered.
            QTRY_VERIFY_WITH_TIMEOUT(failedFromNeedAuthForNoSecrets(), waitMs);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(tookTheSecrets(), waitMs);
            QVERIFY(!failedForNoSecrets());
        }
        QCOMPARE(secretAgent.requests.size(), requests);
        for (const TestSecretAgent::Request &request : std::as_const(secretAgent.requests)) {
            QCOMPARE(request.profile, scenario->profile);
            QCOMPARE(request.settingName, QStringLiteral("802-1x"));
            QCOMPARE(request.connection.value(QStringLiteral("connection")).value(QStringLiteral("id")).toString(),
                     QStringLiteral("orvek-8021x"));
            QCOMPARE(request.connection.value(QStringLiteral("802-1x")).value(QStringLiteral("identity")).toString(),
                     QStringLiteral("orvek-test"));
            // Tested as a bit, since other flags may be set beside it: 0x5 & 0x1 is still 1.
            QVERIFY(request.flags & allowInteraction);
        }
    }
};

QTEST_GUILESS_MAIN(RealNmSecretRequestTest)
#include "RealNmSecretRequestTest.moc"
