// Passphrases NetworkManager refuses for a WPA-PSK profile, through
// Settings.AddConnection and Settings.Connection.Update: the simulated daemon
// (sim/with-services.sh) must answer as Debian's (sim/with-real-networkmanager.sh),
// and this test runs on both. The rows of PassphraseTable.h, shared with the
// Wi-Fi record's tests, then the daemon's own edges (it counts bytes, not
// characters, and checks only wpa-psk).
//
// Passphrases are compared, never printed.
#include "PassphraseTable.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QTest>

using NmSettings = QMap<QString, QVariantMap>;
// Lets the map travel in a QVariant. Sending it over D-Bus additionally needs the registration in
// initTestCase.
Q_DECLARE_METATYPE(NmSettings)

namespace {

const QString nmService = QStringLiteral("org.freedesktop.NetworkManager");
const QString settingsPath = QStringLiteral("/org/freedesktop/NetworkManager/Settings");
const QString settingsInterface = QStringLiteral("org.freedesktop.NetworkManager.Settings");
const QString connectionInterface = QStringLiteral("org.freedesktop.NetworkManager.Settings.Connection");
const QString security = QStringLiteral("802-11-wireless-security");
const QString invalidProperty = QStringLiteral("org.freedesktop.NetworkManager.Settings.Connection.InvalidProperty");
// Compared as a whole, so a daemon that words its refusal differently fails the test even if it
// refuses the right passphrases.
const QString invalidPsk = QStringLiteral("802-11-wireless-security.psk: property is invalid");
constexpr int callMs = 30000; // one call on a loaded machine, generously

// Builds the nested dictionary of sections, keys and values that AddConnection and Update take.
// The passphrase has three cases: no value leaves the psk key out, an empty string is sent as an
// empty psk, and other text is sent unchanged. Update depends on the difference between the first
// two.
NmSettings wifiProfile(const QString &ssid, const QString &keyMgmt, const std::optional<QString> &psk)
{
    QVariantMap securitySection { { QStringLiteral("key-mgmt"), keyMgmt },
                                  { QStringLiteral("auth-alg"), QStringLiteral("open") } };
    if (psk)
        securitySection.insert(QStringLiteral("psk"), *psk);
    // The SSID goes as a byte array, the type NetworkManager uses for it, while the id is a
    // string. Autoconnect is off so that storing a profile does not also start a connection.
    return {
        { QStringLiteral("connection"),
          { { QStringLiteral("id"), ssid }, { QStringLiteral("type"), QStringLiteral("802-11-wireless") },
            { QStringLiteral("autoconnect"), false } } },
        { QStringLiteral("802-11-wireless"),
          { { QStringLiteral("ssid"), ssid.toUtf8() }, { QStringLiteral("mode"), QStringLiteral("infrastructure") } } },
        { security, securitySection },
        { QStringLiteral("ipv4"), { { QStringLiteral("method"), QStringLiteral("auto") } } },
        { QStringLiteral("ipv6"), { { QStringLiteral("method"), QStringLiteral("auto") } } },
    };
}

// Blocks until the reply or the time limit. Failures are not thrown: they come back as a message
// of error type, so callers have to look at type() before using the arguments.
QDBusMessage call(const QString &path, const QString &interface, const QString &member, const QVariant &argument)
{
    QDBusMessage message = QDBusMessage::createMethodCall(nmService, path, interface, member);
    message << argument;
    return QDBusConnection::systemBus().call(message, QDBus::Block, callMs);
}

QDBusMessage addProfile(const NmSettings &settings)
{
    return call(settingsPath, settingsInterface, QStringLiteral("AddConnection"), QVariant::fromValue(settings));
}

// Secrets are asked for separately because NetworkManager leaves them out of GetSettings. An empty
// string means either a failed call or no stored psk; compared with m_kept, both count as a
// mismatch.
QString storedPsk(const QString &profile)
{
    const QDBusMessage reply = call(profile, connectionInterface, QStringLiteral("GetSecrets"), security);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return {};
    const auto secrets = qdbus_cast<NmSettings>(reply.arguments().value(0));
    return secrets.value(security).value(QStringLiteral("psk")).toString();
}

} // namespace

class PassphraseRefusalTest : public QObject
{
    Q_OBJECT

    QString m_profile; // updated with each row's passphrase
    // Has to be a passphrase the daemon accepts for wpa-psk, since initTestCase and the reset
    // before each update row store it. It should also differ from the rows' passphrases, or a
    // wrongly stored one would go unnoticed.
    const QString m_kept = QStringLiteral("kept-passphrase-1");

    // Feeds both addConnection and update, so the two D-Bus methods are held to the same rows. The
    // values in a row must follow the order of the columns.
    void addTable()
    {
        QTest::addColumn<QString>("keyMgmt");
        // Optional, to keep "no passphrase" apart from "empty passphrase".
        QTest::addColumn<std::optional<QString>>("passphrase");
        QTest::addColumn<bool>("accepted");
        for (const PassphraseCase &edge : passphraseEdgeCases())
            QTest::newRow(edge.name) << "wpa-psk" << std::optional(edge.passphrase) << edge.accepted;
        // The daemon's rule counts UTF-8 bytes and takes any character.
        const QString a62 = QString(62, u'a');
        // "ä" takes two bytes in UTF-8, so the six ASCII characters and the umlaut make 8 bytes.
        // Counted in characters, this row would be too short.
        QTest::newRow("7 characters, 8 bytes") << "wpa-psk" << std::optional(QStringLiteral("gäste-w")) << true;
        // One umlaut and 62 letters are 63 characters but 2 + 62 = 64 bytes. The next row drops
        // one letter, which gives 2 + 61 = 63 bytes and is accepted.
        QTest::newRow("63 characters, 64 bytes") << "wpa-psk" << std::optional(QStringLiteral("ä") + a62) << false;
        QTest::newRow("62 characters, 63 bytes") << "wpa-psk" << std::optional(QStringLiteral("ä") + a62.left(61))
                                                 << true;
        QTest::newRow("control character") << "wpa-psk" << std::optional(QStringLiteral("tab\there-ok")) << true;
        // Only wpa-psk is checked; a profile without a passphrase is taken.
        QTest::newRow("sae, empty") << "sae" << std::optional(QString()) << true;
        QTest::newRow("sae, 7 characters") << "sae" << std::optional(QStringLiteral("seven!7")) << true;
        QTest::newRow("wpa-psk, no psk") << "wpa-psk" << std::optional<QString>() << true;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(qEnvironmentVariableIsSet("DBUS_SYSTEM_BUS_ADDRESS"),
                 "run through sim/with-services.sh or sim/with-real-networkmanager.sh");
        // Must come before the first addProfile: QtDBus cannot marshal a custom type it has not
        // been told about.
        qDBusRegisterMetaType<NmSettings>();
        const QDBusMessage added = addProfile(wifiProfile(QStringLiteral("Orvek-Update"), "wpa-psk", m_kept));
        QVERIFY2(added.type() == QDBusMessage::ReplyMessage, qPrintable(added.errorMessage()));
        // AddConnection answers with the object path of the new profile, which update() then calls
        // directly.
        m_profile = qdbus_cast<QDBusObjectPath>(added.arguments().value(0)).path();
    }

    void addConnection_data() { addTable(); }
    void addConnection()
    {
        QFETCH(QString, keyMgmt);
        QFETCH(std::optional<QString>, passphrase);
        QFETCH(bool, accepted);
        // The row's name becomes part of the id and SSID, so the rows add distinct profiles rather
        // than repeating one.
        const QDBusMessage reply = addProfile(
            wifiProfile(QStringLiteral("Orvek-") + QString::fromLatin1(QTest::currentDataTag()), keyMgmt, passphrase));
        // Fails in both directions, when a bad passphrase is taken and when a good one is refused.
        QCOMPARE(reply.type() == QDBusMessage::ReplyMessage, accepted);
        if (accepted)
            return;
        QCOMPARE(reply.errorName(), invalidProperty);
        QCOMPARE(reply.errorMessage(), invalidPsk);
    }

    void update_data() { addTable(); }
    void update()
    {
        QFETCH(QString, keyMgmt);
        QFETCH(std::optional<QString>, passphrase);
        QFETCH(bool, accepted);
        // The stored profile holds a known passphrase before each row.
        const NmSettings reset = wifiProfile(QStringLiteral("Orvek-Update"), "wpa-psk", m_kept);
        // Makes the rows independent of their order. Without the reset, a passphrase accepted in
        // one row would still be stored in the next, and the comparison with m_kept after a
        // refusal would mean nothing.
        QCOMPARE(call(m_profile, connectionInterface, QStringLiteral("Update"), QVariant::fromValue(reset)).type(),
                 QDBusMessage::ReplyMessage);

        const NmSettings changed = wifiProfile(QStringLiteral("Orvek-Update"), keyMgmt, passphrase);
        const QDBusMessage reply = call(m_profile, connectionInterface, QStringLiteral("Update"),
                                        QVariant::fromValue(changed));
        QCOMPARE(reply.type() == QDBusMessage::ReplyMessage, accepted);
        // For "wpa-psk, no psk" the expected value falls back to m_kept, while for "sae, empty"
        // the optional holds an empty string and that is what must be read back.
        if (accepted) {
            // Without a passphrase the stored one stays.
            QVERIFY2(storedPsk(m_profile) == passphrase.value_or(m_kept), "another passphrase is stored");
            return;
        }
        QCOMPARE(reply.errorName(), invalidProperty);
        QCOMPARE(reply.errorMessage(), invalidPsk);
        // A refusal has to leave the profile untouched, not merely return an error. QVERIFY2 with
        // a fixed text is used because a failing QCOMPARE would print both passphrases.
        QVERIFY2(storedPsk(m_profile) == m_kept, "a refused update changed the stored passphrase");
    }
};

QTEST_GUILESS_MAIN(PassphraseRefusalTest)
#include "PassphraseRefusalTest.moc"
