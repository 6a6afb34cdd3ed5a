// The mocked NetworkManager of sim/services.py must look real enough to
// libnm: the client initialises, finds the Wi-Fi device, its three access
// points (one open, one with a non-ASCII SSID) and the saved profile.
#include <QCoreApplication>
#include <QStringList>
#include <QTest>

#include <NetworkManager.h>

namespace {

// Carries the result of the asynchronous client start from the callback to the waiting test. After
// done is set, either client is valid or error says why it is not.
struct ClientInit
{
    // An owned reference, released in cleanupTestCase.
    NMClient *client = nullptr;
    QString error;
    bool done = false;
};

// Runs from the main loop, not inside nm_client_new_async, so the struct behind data has to stay
// alive until then.
void onClientReady(GObject *, GAsyncResult *result, gpointer data)
{
    auto *init = static_cast<ClientInit *>(data);
    GError *error = nullptr;
    init->client = nm_client_new_finish(result, &error);
    if (error) {
        // Copies the text, because the message is freed together with the error on the next line.
        init->error = QString::fromUtf8(error->message);
        g_error_free(error);
    }
    // Set on failure too, and last. The waiting test then stops at once and can show the error
    // instead of running into its timeout.
    init->done = true;
}

// An SSID is a run of raw bytes without a terminating zero, so its length must go along with the
// pointer. The bytes belong to the access point and are not released here. An access point without
// a known SSID gives an empty string.
QString ssidText(NMAccessPoint *ap)
{
    GBytes *ssid = nm_access_point_get_ssid(ap);
    if (!ssid)
        return {};
    gsize size = 0;
    const auto *bytes = static_cast<const char *>(g_bytes_get_data(ssid, &size));
    return QString::fromUtf8(bytes, qsizetype(size));
}

} // namespace

class LibnmFixtureTest : public QObject
{
    Q_OBJECT

private:
    // Filled once in initTestCase and used by every test, as QtTest runs all slots on the same
    // object.
    ClientInit m_init;

    // Gives the first Wi-Fi device or nullptr. The pointer is borrowed from the client's cache:
    // callers must not unref it, and it is of no use once the client is gone.
    NMDeviceWifi *wifiDevice() const
    {
        const GPtrArray *devices = nm_client_get_all_devices(m_init.client);
        for (guint i = 0; devices && i < devices->len; ++i) {
            auto *device = static_cast<NMDevice *>(g_ptr_array_index(devices, i));
            if (NM_IS_DEVICE_WIFI(device))
                return NM_DEVICE_WIFI(device);
        }
        return nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(qEnvironmentVariableIsSet("DBUS_SYSTEM_BUS_ADDRESS"),
                 "run through sim/with-services.sh, never on the machine's system bus");
        // libnm answers through GLib's main context. The QTRY wait below lets the callback run
        // because Qt's event loop on Linux can dispatch that context; a plain blocking wait would
        // never see done.
        nm_client_new_async(nullptr, onClientReady, &m_init);
        QTRY_VERIFY_WITH_TIMEOUT(m_init.done, 30000);
        QVERIFY2(m_init.client, qPrintable(m_init.error));
        // A client is also created when NetworkManager is not running, so a non-null client alone
        // does not prove that the daemon was found.
        QVERIFY(nm_client_get_nm_running(m_init.client));
    }

    // QtTest calls this even when initTestCase failed, hence the null test.
    void cleanupTestCase()
    {
        if (m_init.client)
            g_object_unref(m_init.client);
    }

    void findsTheWifiDevice()
    {
        NMDeviceWifi *wifi = wifiDevice();
        QVERIFY(wifi);
        QCOMPARE(QString::fromUtf8(nm_device_get_iface(NM_DEVICE(wifi))), QStringLiteral("wlan0"));
        QCOMPARE(nm_device_get_state(NM_DEVICE(wifi)), NM_DEVICE_STATE_DISCONNECTED);
        // libnm reports -1 for a device that was never scanned, so this asks for a scan that has
        // taken place.
        QVERIFY(nm_device_wifi_get_last_scan(wifi) > 0);
        QVERIFY(!nm_device_wifi_get_active_access_point(wifi));
        QVERIFY(!nm_device_get_active_connection(NM_DEVICE(wifi)));
    }

    void listsTheThreeAccessPoints()
    {
        NMDeviceWifi *wifi = wifiDevice();
        QVERIFY(wifi);
        const GPtrArray *aps = nm_device_wifi_get_access_points(wifi);
        QVERIFY(aps);
        QCOMPARE(aps->len, 3u);
        QStringList ssids;
        int open = 0;
        for (guint i = 0; i < aps->len; ++i) {
            auto *ap = static_cast<NMAccessPoint *>(g_ptr_array_index(aps, i));
            ssids << ssidText(ap);
            QVERIFY(nm_access_point_get_strength(ap) > 0);
            // Counts an access point as open when neither its WPA nor its RSN flags have a bit
            // inside the mask. Bits above the mask are ignored: combined flags of 0x2000 still
            // count as open.
            if (((nm_access_point_get_wpa_flags(ap) | nm_access_point_get_rsn_flags(ap)) & 0x1FFF) == 0)
                ++open;
        }
        // The order in which libnm lists access points is not part of the test. After sorting,
        // "Orvek-Guest" precedes "OrvekHome" because '-' sorts before 'H'.
        ssids.sort();
        QCOMPARE(ssids, (QStringList{QStringLiteral("Café-Gäste"), QStringLiteral("Orvek-Guest"),
                                     QStringLiteral("OrvekHome")}));
        QCOMPARE(open, 1);
    }

    void hasOneSavedWifiProfile()
    {
        const GPtrArray *connections = nm_client_get_connections(m_init.client);
        QVERIFY(connections);
        QCOMPARE(connections->len, 1u);
        auto *profile = NM_CONNECTION(g_ptr_array_index(connections, 0));
        QCOMPARE(QString::fromUtf8(nm_connection_get_connection_type(profile)),
                 QStringLiteral("802-11-wireless"));
        NMSettingWireless *wireless = nm_connection_get_setting_wireless(profile);
        QVERIFY(wireless);
        GBytes *ssid = nm_setting_wireless_get_ssid(wireless);
        QVERIFY(ssid);
        gsize size = 0;
        const auto *bytes = static_cast<const char *>(g_bytes_get_data(ssid, &size));
        QCOMPARE(QString::fromUtf8(bytes, qsizetype(size)), QStringLiteral("OrvekHome"));
    }

    // The mock's activation and Disconnect reach libnm's cache the way the
    // Wi-Fi page reads them: device state, active access point, IPv4 address.
    void activatesAndDisconnects()
    {
        NMDeviceWifi *wifi = wifiDevice();
        QVERIFY(wifi);
        auto *device = NM_DEVICE(wifi);
        // Index 0 relies on the single saved profile that hasOneSavedWifiProfile checks.
        auto *profile = NM_CONNECTION(g_ptr_array_index(nm_client_get_connections(m_init.client), 0));
        NMAccessPoint *home = nullptr;
        const GPtrArray *aps = nm_device_wifi_get_access_points(wifi);
        for (guint i = 0; i < aps->len; ++i) {
            auto *ap = static_cast<NMAccessPoint *>(g_ptr_array_index(aps, i));
            if (ssidText(ap) == QStringLiteral("OrvekHome"))
                home = ap;
        }
        QVERIFY(home);

        bool activated = false;
        nm_client_activate_connection_async(
            m_init.client, profile, device, nm_object_get_path(NM_OBJECT(home)), nullptr,
            [](GObject *source, GAsyncResult *result, gpointer data) {
                GError *error = nullptr;
                // Finish hands over a reference of its own, which is dropped below. The test later
                // reads the active connection from the device instead.
                NMActiveConnection *ac = nm_client_activate_connection_finish(NM_CLIENT(source), result, &error);
                if (error)
                    g_error_free(error);
                *static_cast<bool *>(data) = ac != nullptr;
                if (ac)
                    g_object_unref(ac);
            },
            &activated);
        // The flag turns true only on success, so a refused activation shows up as a timeout here.
        QTRY_VERIFY_WITH_TIMEOUT(activated, 30000);
        // The finished call says only that the request was taken. State, access point and address
        // follow as separate property changes, so each is polled rather than compared once.
        QTRY_COMPARE(nm_device_get_state(device), NM_DEVICE_STATE_ACTIVATED);
        // Comparing pointers works because libnm's cache keeps one object for each D-Bus path.
        QTRY_VERIFY(nm_device_wifi_get_active_access_point(wifi) == home);
        NMActiveConnection *active = nm_device_get_active_connection(device);
        QVERIFY(active);
        QCOMPARE(nm_active_connection_get_state(active), NM_ACTIVE_CONNECTION_STATE_ACTIVATED);
        QTRY_VERIFY(nm_active_connection_get_ip4_config(active));
        GPtrArray *addresses = nm_ip_config_get_addresses(nm_active_connection_get_ip4_config(active));
        QVERIFY(addresses && addresses->len == 1);
        QCOMPARE(QString::fromUtf8(nm_ip_address_get_address(static_cast<NMIPAddress *>(g_ptr_array_index(addresses, 0)))),
                 QStringLiteral("192.168.20.37"));

        // Besides testing Disconnect, this returns the device to the idle state that
        // findsTheWifiDevice expects.
        bool disconnected = false;
        nm_device_disconnect_async(
            device, nullptr,
            [](GObject *source, GAsyncResult *result, gpointer data) {
                *static_cast<bool *>(data) = nm_device_disconnect_finish(NM_DEVICE(source), result, nullptr);
            },
            &disconnected);
        QTRY_VERIFY_WITH_TIMEOUT(disconnected, 30000);
        QTRY_VERIFY(!nm_device_get_active_connection(device));
        QTRY_COMPARE(nm_device_get_state(device), NM_DEVICE_STATE_DISCONNECTED);
        QVERIFY(!nm_device_wifi_get_active_access_point(wifi));
    }
};

// Creates a QCoreApplication: the QTRY waits need its event loop, but no display is required.
QTEST_GUILESS_MAIN(LibnmFixtureTest)
#include "LibnmFixtureTest.moc"
