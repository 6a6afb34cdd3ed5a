// The Wi-Fi record against Debian's NetworkManager (sim/with-real-networkmanager.sh):
// the dictionary the Wi-Fi page sends is stored as the profile we meant, in
// the daemon's keyfile and as GetSettings/GetSecrets give it back, the daemon
// refuses exactly the WPA2 passphrases our rule refuses and stores the WPA3
// ones it lets through, and a new passphrase for a saved profile changes
// nothing else of it.
//
// Passphrases are compared, never printed: no QCOMPARE on them and no
// passphrase in a row name.
#include "services/networkmanager/NetworkManagerClient.h"
#include "services/networkmanager/NetworkManagerSetting.h"
#include "services/networkmanager/NmSettingsVariant.h"
#include "services/networkmanager/WifiPassphrase.h"

#include "PassphraseTable.h"
#include "support/HandMadeWifiProfile.h"

#include <QDir>
#include <QRegularExpression>
#include <QtTest>

#include <NetworkManager.h>
#include <glib.h>

namespace {

constexpr int callMs = 30000; // one D-Bus call on a loaded machine, generously
const char *const securitySetting = "802-11-wireless-security";

using KeyManagement = NetworkManagerSetting::KeyManagement;

// The record as the Wi-Fi page builds it: no passphrase for an open network.
NetworkManagerSetting pageRecord(const QString &ssid, const QString &keyMgmt, const QString &passphrase)
{
    if (keyMgmt.isEmpty())
        return NetworkManagerSetting::unprotected(ssid);
    return NetworkManagerSetting(ssid, passphrase, keyMgmt == QStringLiteral("sae") ? KeyManagement::Sae
                                                                                     : KeyManagement::WpaPsk);
}

// AddConnection through the shell's client, as the Wi-Fi page calls it.
NmCallResult addConnection(const NmSettingsDict &settings)
{
    QObject context;
    std::optional<NmCallResult> result;
    nmClient().addConnection(settings, &context, [&](const NmCallResult &r) { result = r; });
    if (!QTest::qWaitFor([&] { return result.has_value(); }, callMs))
        return {{}, NmCallError{QStringLiteral("test"), QStringLiteral("AddConnection got no answer")}};
    return *result;
}

std::optional<NmSettingsDict> getSettings(const QString &profile)
{
    QObject context;
    bool answered = false;
    std::optional<NmSettingsDict> settings;
    nmClient().getSettings(profile, &context, [&](const std::optional<NmSettingsDict> &s, const auto &) {
        settings = s;
        answered = true;
    });
    if (!QTest::qWaitFor([&] { return answered; }, callMs))
        return std::nullopt;
    return settings;
}

// A blocking call on libnm's bus connection; the reply (owned), or nullptr.
GVariant *callSync(const QString &profile, const char *interface, const char *method, GVariant *parameters,
                   const char *replyType)
{
    GError *error = nullptr;
    GVariant *reply = g_dbus_connection_call_sync(nm_client_get_dbus_connection(nmClient().client()),
                                                  NM_DBUS_SERVICE, profile.toUtf8().constData(), interface, method,
                                                  parameters, G_VARIANT_TYPE(replyType), G_DBUS_CALL_FLAGS_NONE,
                                                  callMs, nullptr, &error);
    if (!reply) {
        qWarning("%s failed: %s", method, error->message);
        g_clear_error(&error);
    }
    return reply;
}

// The profile's secrets, read through our reader.
NmSettingsDict getSecrets(const QString &profile)
{
    GVariant *reply = callSync(profile, NM_DBUS_INTERFACE_SETTINGS_CONNECTION, "GetSecrets",
                               g_variant_new("(s)", securitySetting), "(a{sa{sv}})");
    if (!reply)
        return {};
    const NmSettingsDict secrets = nmSettingsFromVariant(reply);
    g_variant_unref(reply);
    return secrets;
}

// The keyfile NetworkManager wrote for the profile ("Filename").
QString keyfileOf(const QString &profile)
{
    GVariant *reply = callSync(profile, "org.freedesktop.DBus.Properties", "Get",
                               g_variant_new("(ss)", NM_DBUS_INTERFACE_SETTINGS_CONNECTION, "Filename"), "(v)");
    if (!reply)
        return {};
    GVariant *value = nullptr;
    g_variant_get(reply, "(v)", &value);
    const QString filename = QString::fromUtf8(g_variant_get_string(value, nullptr));
    g_variant_unref(value);
    g_variant_unref(reply);
    return filename;
}

// A keyfile as NetworkManager wrote it; `absent` for keys it left out.
class Keyfile
{
public:
    explicit Keyfile(const QString &path) : m_file(g_key_file_new())
    {
        GError *error = nullptr;
        m_loaded = g_key_file_load_from_file(m_file, QFile::encodeName(path).constData(), G_KEY_FILE_NONE, &error);
        if (!m_loaded) {
            qWarning("cannot read the keyfile: %s", error->message);
            g_clear_error(&error);
        }
    }
    ~Keyfile() { g_key_file_free(m_file); }
    Keyfile(const Keyfile &) = delete;
    Keyfile &operator=(const Keyfile &) = delete;

    static inline const QString absent = QStringLiteral("<absent>");

    bool loaded() const { return m_loaded; }

    // Every "group/key" with its value.
    QMap<QString, QString> all() const
    {
        QMap<QString, QString> values;
        gchar **groups = g_key_file_get_groups(m_file, nullptr);
        for (gchar **group = groups; group && *group; ++group) {
            gchar **keys = g_key_file_get_keys(m_file, *group, nullptr, nullptr);
            for (gchar **key = keys; key && *key; ++key)
                values.insert(QString::fromUtf8(*group) + u'/' + QString::fromUtf8(*key), value(*group, *key));
            g_strfreev(keys);
        }
        g_strfreev(groups);
        return values;
    }
    bool hasGroup(const char *group) const { return g_key_file_has_group(m_file, group); }

    QString value(const char *group, const char *key) const
    {
        gchar *text = g_key_file_get_string(m_file, group, key, nullptr);
        if (!text)
            return absent;
        const QString result = QString::fromUtf8(text);
        g_free(text);
        return result;
    }

    // "ssid" is text when every byte is printable ASCII, else its bytes as
    // decimal numbers, each followed by ";".
    QByteArray ssid() const
    {
        const QString text = value("wifi", "ssid");
        static const QRegularExpression byteList(QStringLiteral("^([0-9]{1,3};)+$"));
        if (!byteList.match(text).hasMatch())
            return text.toUtf8();
        QByteArray bytes;
        for (const QString &number : text.split(u';', Qt::SkipEmptyParts))
            bytes.append(char(number.toInt()));
        return bytes;
    }

private:
    GKeyFile *m_file;
    bool m_loaded = false;
};

// The secret NetworkManager keeps for a profile, or nothing.
std::optional<QString> storedPassphrase(const QString &profile)
{
    const NmSettingsDict secrets = getSecrets(profile);
    const NmSettingsSection *security = section(secrets, QString::fromLatin1(securitySetting));
    const QVariant *psk = security ? security->value(QStringLiteral("psk")) : nullptr;
    if (!psk || psk->typeId() != QMetaType::QString)
        return std::nullopt;
    return psk->toString();
}

// The profile names in the daemon's keyfile folder.
QStringList storedIds()
{
    QStringList ids;
    const QDir keyfiles(qEnvironmentVariable("ORVEK_REAL_NM_KEYFILES"));
    for (const QString &name : keyfiles.entryList(QDir::Files))
        ids << Keyfile(keyfiles.filePath(name)).value("connection", "id");
    return ids;
}

} // namespace

class WifiRecordRealNmTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(qEnvironmentVariableIsSet("ORVEK_REAL_NM_KEYFILES"),
                 "run through sim/with-real-networkmanager.sh, never on the machine's NetworkManager");
        nmClient().connectAsync();
        QTRY_VERIFY_WITH_TIMEOUT(nmClient().isReady(), callMs);
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("ssid");
        QTest::addColumn<QString>("keyMgmt"); // empty: open
        QTest::addColumn<QString>("passphrase");
        QTest::newRow("WPA-PSK") << "OrvekHome" << "wpa-psk" << "correct horse battery";
        QTest::newRow("open") << "Orvek-Guest" << "" << "";
        QTest::newRow("non-ASCII SSID") << "Café-Gäste 家" << "wpa-psk" << "kitchen-table-42";
        QTest::newRow("32-byte SSID") << "Orvek-32-byte-SSID-0123456789abc" << "wpa-psk" << "thirty-two bytes";
        QTest::newRow("SAE (WPA3)") << "OrvekHome-WPA3" << "sae" << "wpa3 personal key";
    }
    void roundTrip()
    {
        QFETCH(QString, ssid);
        QFETCH(QString, keyMgmt);
        QFETCH(QString, passphrase);
        if (QTest::currentDataTag() == QByteArrayLiteral("32-byte SSID"))
            QCOMPARE(ssid.toUtf8().size(), 32);
        const bool secured = !keyMgmt.isEmpty();
        const NetworkManagerSetting sent = pageRecord(ssid, keyMgmt, passphrase);

        const NmCallResult added = addConnection(sent.ser());
        QVERIFY2(added.ok(), qPrintable(added.ok() ? QString() : added.error->text()));

        // The keyfile, for the fields that matter.
        const QString filename = keyfileOf(added.path);
        QCOMPARE(QFileInfo(filename).absolutePath(), QDir(qEnvironmentVariable("ORVEK_REAL_NM_KEYFILES")).absolutePath());
        const Keyfile keyfile(filename);
        QVERIFY(keyfile.loaded());
        QCOMPARE(keyfile.value("connection", "uuid"), sent.connection.uuid);
        QCOMPARE(keyfile.value("connection", "id"), ssid);
        QCOMPARE(keyfile.value("connection", "type"), QStringLiteral("wifi"));
        // Left to the daemon's default, on, which the keyfile does not spell out.
        QCOMPARE(keyfile.value("connection", "autoconnect"), Keyfile::absent);
        QCOMPARE(keyfile.ssid(), ssid.toUtf8());
        QCOMPARE(keyfile.value("wifi", "mode"), QStringLiteral("infrastructure"));
        QCOMPARE(keyfile.value("ipv4", "method"), QStringLiteral("auto"));
        QCOMPARE(keyfile.value("ipv6", "method"), QStringLiteral("auto"));
        QCOMPARE(keyfile.hasGroup("wifi-security"), secured);
        if (secured) {
            QCOMPARE(keyfile.value("wifi-security", "key-mgmt"), keyMgmt);
            QVERIFY2(keyfile.value("wifi-security", "psk") == passphrase, "the keyfile holds another passphrase");
        }

        // GetSettings read back through our reader: the same record, but for
        // the passphrase, which only GetSecrets gives.
        const std::optional<NmSettingsDict> stored = getSettings(added.path);
        QVERIFY(stored);
        QString error;
        std::optional<NetworkManagerSetting> read = NetworkManagerSetting::de(*stored, &error);
        QVERIFY2(read, qPrintable(error));
        QCOMPARE(read->connection.uuid, sent.connection.uuid);
        QCOMPARE(read->connection.id, sent.connection.id);
        QCOMPARE(read->connection.type, sent.connection.type);
        QCOMPARE(read->wireless.ssid, ssid);
        QCOMPARE(read->wireless.mode, sent.wireless.mode);
        QCOMPARE(read->ipv4.method, sent.ipv4.method);
        QCOMPARE(read->ipv6.method, sent.ipv6.method);
        QCOMPARE(read->security.has_value(), secured);
        if (secured) {
            QCOMPARE(read->security->keyMgmt, sent.security->keyMgmt);
            QCOMPARE(read->security->authAlg, sent.security->authAlg);
            QCOMPARE(read->security->psk, NetworkManagerSettingSecurity::unknownPsk);

            const NmSettingsDict secrets = getSecrets(added.path);
            const NmSettingsSection *security = section(secrets, QString::fromLatin1(securitySetting));
            QVERIFY2(security, "GetSecrets gave no security section");
            const QVariant *psk = security->value(QStringLiteral("psk"));
            QVERIFY2(psk && psk->typeId() == QMetaType::QString, "GetSecrets gave no passphrase");
            read->security->psk = psk->toString();
        }
        QVERIFY2(*read == sent, "the record read back differs from the one sent (passphrase or another field)");
    }

    // One table for the daemon and our rule: what one refuses, so does the other.
    void passphraseRefusals_data()
    {
        QTest::addColumn<QString>("passphrase");
        QTest::addColumn<bool>("accepted");
        for (const PassphraseCase &edge : passphraseEdgeCases())
            QTest::newRow(edge.name) << edge.passphrase << edge.accepted;
    }
    void passphraseRefusals()
    {
        QFETCH(QString, passphrase);
        QFETCH(bool, accepted);
        QCOMPARE(WifiPassphrase::isValid(passphrase), accepted);

        const QString ssid = QStringLiteral("Orvek-") + QString::fromLatin1(QTest::currentDataTag());
        const NetworkManagerSetting sent(ssid, passphrase);
        const NmCallResult added = addConnection(sent.ser());
        QCOMPARE(added.ok(), accepted);
        QCOMPARE(storedIds().count(ssid), accepted ? 1 : 0);
        if (accepted)
            return;
        // Refused for the passphrase, and the message does not show it.
        QCOMPARE(added.error->name, QStringLiteral("org.freedesktop.NetworkManager.Settings.Connection.InvalidProperty"));
        QCOMPARE(added.error->message, QStringLiteral("802-11-wireless-security.psk: property is invalid"));
    }

    // WPA3 (SAE): the daemon stores what WPA2 refuses, and our rule lets
    // through all of it but the empty passphrase (which the daemon takes for
    // a missing secret). Seven characters are stored as typed.
    void saePassphrases_data()
    {
        QTest::addColumn<QString>("passphrase");
        QTest::addColumn<bool>("accepted");
        for (const PassphraseCase &edge : saePassphraseCases())
            QTest::newRow(edge.name) << edge.passphrase << edge.accepted;
    }
    void saePassphrases()
    {
        QFETCH(QString, passphrase);
        QFETCH(bool, accepted);
        QCOMPARE(WifiPassphrase::isValidFor(passphrase, QStringLiteral("sae")), accepted);

        const QString ssid = QStringLiteral("Orvek-SAE-") + QString::fromLatin1(QTest::currentDataTag());
        const NmCallResult added = addConnection(NetworkManagerSetting(ssid, passphrase, KeyManagement::Sae).ser());
        QVERIFY2(added.ok(), qPrintable(added.ok() ? QString() : added.error->text()));
        QCOMPARE(storedIds().count(ssid), 1);
        QVERIFY2(storedPassphrase(added.path).value_or(QString()) == passphrase, "another passphrase was stored");
    }

    // A saved profile made by another tool gets a new passphrase through
    // the shell's client and keeps everything else, in the daemon's keyfile:
    // autoconnect off, the static address, gateway and DNS server, the MAC
    // address binding, metered, PMF. The same profile, no second one.
    void replacedPassphraseKeepsTheProfile_data()
    {
        QTest::addColumn<QString>("keyManagement");
        QTest::addColumn<QString>("oldPassphrase");
        QTest::addColumn<QString>("newPassphrase");
        QTest::newRow("WPA2") << "wpa-psk" << "first-passphrase" << "second-passphrase";
        QTest::newRow("WPA3, 7 characters") << "sae" << "first-passphrase" << "seven!7";
    }
    void replacedPassphraseKeepsTheProfile()
    {
        QFETCH(QString, keyManagement);
        QFETCH(QString, oldPassphrase);
        QFETCH(QString, newPassphrase);
        const QString id = QStringLiteral("Orvek-kept-") + keyManagement;
        const HandMadeWifiProfile made { id, id.toUtf8(), keyManagement, oldPassphrase };
        const QString profile = made.addTo(nm_client_get_dbus_connection(nmClient().client()));
        QVERIFY(!profile.isEmpty());
        // The client works from libnm's cache.
        const auto cached = [&] {
            const QList<NmSavedConnection> saved = nmClient().savedConnections();
            return std::any_of(saved.cbegin(), saved.cend(), [&](const NmSavedConnection &one) { return one.path == profile; });
        };
        QTRY_VERIFY_WITH_TIMEOUT(cached(), callMs);
        const QString filename = keyfileOf(profile);
        QMap<QString, QString> before = Keyfile(filename).all();
        QCOMPARE(before.value("connection/autoconnect"), QStringLiteral("false"));
        QCOMPARE(before.value("ipv4/method"), QStringLiteral("manual"));
        QVERIFY2(before.value("ipv4/address1").startsWith(QStringLiteral("192.168.20.50/24")),
                 qPrintable(before.value("ipv4/address1")));

        QObject context;
        std::optional<NmCallResult> result;
        nmClient().replaceWifiPassphrase(profile, newPassphrase, &context, [&](const NmCallResult &r) { result = r; });
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), callMs);
        QVERIFY2(result->ok(), qPrintable(result->ok() ? QString() : result->error->text()));

        QCOMPARE(keyfileOf(profile), filename);
        QMap<QString, QString> after = Keyfile(filename).all();
        QVERIFY2(after.take("wifi-security/psk") == newPassphrase, "the keyfile holds another passphrase");
        QVERIFY2(before.take("wifi-security/psk") == oldPassphrase, "the keyfile held another passphrase");
        QCOMPARE(after, before);
        QVERIFY2(storedPassphrase(profile).value_or(QString()) == newPassphrase, "the daemon keeps another passphrase");
        QCOMPARE(storedIds().count(id), 1);
    }

    // Nothing is sent for a profile libnm does not have.
    void replacedPassphraseOfNoProfile()
    {
        QObject context;
        std::optional<NmCallResult> result;
        nmClient().replaceWifiPassphrase(QStringLiteral("/org/freedesktop/NetworkManager/Settings/999"),
                                         QStringLiteral("any-passphrase"), &context,
                                         [&](const NmCallResult &r) { result = r; });
        QVERIFY(!result); // answered later, never from inside the call
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), callMs);
        QVERIFY(!result->ok());
        QCOMPARE(result->error->name, QStringLiteral("org.freedesktop.NetworkManager.Settings.InvalidConnection"));
    }
};

QTEST_GUILESS_MAIN(WifiRecordRealNmTest)
#include "tst_wifi_record_real_nm.moc"
