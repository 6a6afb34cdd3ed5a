// The shell's secret agent on Debian's NetworkManager
// (sim/with-real-networkmanager.sh): it registers once libnm's client is
// ready and again after the daemon restarts, and answers a request that is
// not a Wi-Fi passphrase "no secrets" at once, without offering it to the
// page: an 802.1X activation then fails for lack of secrets.
#include "services/networkmanager/NetworkManagerClient.h"
#include "services/networkmanager/WifiSecretAgent.h"
#include "support/RealNetworkManager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QSignalSpy>
#include <QTest>

namespace {

const QString nmService = QStringLiteral("org.freedesktop.NetworkManager");
constexpr int waitMs = 60000; // a loaded machine; each step normally takes milliseconds

// NMDeviceState and NMDeviceStateReason values.
constexpr uint deviceNeedAuth = 60;
constexpr uint deviceFailed = 120;
constexpr uint reasonNoSecrets = 7;

bool busRoundTrip()
{
    const QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId"));
    return QDBusConnection::systemBus().call(call, QDBus::Block, waitMs).type() == QDBusMessage::ReplyMessage;
}

} // namespace

class SecretAgentRealNmTest : public QObject
{
    Q_OBJECT

    struct StateChange
    {
        uint state;
        uint old;
        uint reason;
    };
    QList<StateChange> m_changes;
    int m_offered = 0;

    bool failedFromNeedAuthForNoSecrets() const
    {
        return std::any_of(m_changes.cbegin(), m_changes.cend(), [](const StateChange &c) {
            return c.state == deviceFailed && c.old == deviceNeedAuth && c.reason == reasonNoSecrets;
        });
    }

private Q_SLOTS:
    void onStateChanged(uint state, uint old, uint reason) { m_changes.append({ state, old, reason }); }

    void initTestCase()
    {
        QVERIFY2(qEnvironmentVariableIsSet("ORVEK_REAL_NM_CONTROL"),
                 "run through sim/with-real-networkmanager.sh, never on the machine's NetworkManager");
        WifiSecretAgent &agent = WifiSecretAgent::instance();
        QSignalSpy registered(&agent, &WifiSecretAgent::registeredChanged);
        nmClient().connectAsync();
        QTRY_VERIFY_WITH_TIMEOUT(agent.isRegistered(), waitMs);
        // The page would take a Wi-Fi passphrase request; count what it is offered.
        agent.setTaker(this, [this](const WifiPassphraseRequest &) {
            ++m_offered;
            return true;
        });
    }

    void otherRequestsGetNoSecretsAtOnce()
    {
        const std::optional<RealNm::EapScenario> scenario = RealNm::addEapProfile();
        QVERIFY(scenario);
        QDBusConnection bus = QDBusConnection::systemBus();
        QVERIFY(bus.connect(nmService, scenario->device, QStringLiteral("org.freedesktop.NetworkManager.Device"),
                            QStringLiteral("StateChanged"), this, SLOT(onStateChanged(uint, uint, uint))));
        QVERIFY(busRoundTrip());
        QVERIFY(!RealNm::activate(scenario->profile, scenario->device).isEmpty());
        // Without an answer the daemon would wait for the agent for two minutes.
        QTRY_VERIFY_WITH_TIMEOUT(failedFromNeedAuthForNoSecrets(), waitMs);
        QCOMPARE(m_offered, 0);
    }

    void registersAgainAfterARestart()
    {
        WifiSecretAgent &agent = WifiSecretAgent::instance();
        QVERIFY(agent.isRegistered());
        QVERIFY(RealNm::stopDaemon());
        QTRY_VERIFY_WITH_TIMEOUT(!agent.isRegistered(), waitMs);
        QVERIFY(RealNm::startDaemon());
        QTRY_VERIFY_WITH_TIMEOUT(agent.isRegistered(), waitMs);
    }

    void cleanupTestCase() { WifiSecretAgent::instance().clearTaker(this); }
};

QTEST_GUILESS_MAIN(SecretAgentRealNmTest)
#include "tst_secret_agent_real_nm.moc"
