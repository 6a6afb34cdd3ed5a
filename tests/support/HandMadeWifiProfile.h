#pragma once

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <gio/gio.h>

// A Wi-Fi profile as another tool (or a carer with nmcli) makes one, with
// settings the shell's own record does not carry: autoconnect off, metered, a
// static IPv4 address with its gateway and DNS server, a MAC address binding
// and protected management frames required. Tests check that the shell
// changes none of them.
struct HandMadeWifiProfile
{
    QString id;
    QByteArray ssid;
    QString keyManagement; // "wpa-psk", "sae"
    QString passphrase;
    QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);

    static inline const char *const address = "192.168.20.50";
    static inline const char *const gateway = "192.168.20.1";

    // Settings.AddConnection's "a{sa{sv}}" (floating).
    GVariant *settings() const
    {
        const QByteArray idText = id.toUtf8();
        const QByteArray uuidText = uuid.toUtf8();
        const QByteArray keyMgmt = keyManagement.toUtf8();
        const QByteArray psk = passphrase.toUtf8();
        GVariant *ssidBytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, ssid.constData(), gsize(ssid.size()), 1);
        // 192.168.20.1 as NetworkManager's "au" holds it: network byte order.
        const guint32 dns = g_htonl((192u << 24) | (168u << 16) | (20u << 8) | 1u);
        return g_variant_new_parsed(
            "{'connection': {'id': <%s>, 'uuid': <%s>, 'type': <'802-11-wireless'>, 'autoconnect': <false>,"
            "                'metered': <int32 1>},"
            " '802-11-wireless': {'ssid': <%@ay>, 'mode': <'infrastructure'>,"
            "                     'mac-address': <[byte 0x02, 0x11, 0x22, 0x33, 0x44, 0x55]>},"
            " '802-11-wireless-security': {'key-mgmt': <%s>, 'psk': <%s>, 'pmf': <int32 3>},"
            " 'ipv4': {'method': <'manual'>, 'address-data': <[{'address': <%s>, 'prefix': <uint32 24>}]>,"
            "          'gateway': <%s>, 'dns': <[%u]>},"
            " 'ipv6': {'method': <'auto'>}}",
            idText.constData(), uuidText.constData(), ssidBytes, keyMgmt.constData(), psk.constData(), address,
            gateway, dns);
    }

    // Adds it through `bus` (blocking: for tests only); its path, or empty.
    QString addTo(GDBusConnection *bus) const
    {
        GError *error = nullptr;
        GVariant *reply = g_dbus_connection_call_sync(
            bus, "org.freedesktop.NetworkManager", "/org/freedesktop/NetworkManager/Settings",
            "org.freedesktop.NetworkManager.Settings", "AddConnection", g_variant_new("(@a{sa{sv}})", settings()),
            G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, 60000, nullptr, &error);
        if (!reply) {
            g_warning("AddConnection failed: %s", error->message);
            g_clear_error(&error);
            return {};
        }
        const char *path = nullptr;
        g_variant_get(reply, "(&o)", &path);
        const QString result = QString::fromUtf8(path);
        g_variant_unref(reply);
        return result;
    }
};
