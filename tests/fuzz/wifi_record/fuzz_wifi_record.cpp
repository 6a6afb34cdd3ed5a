// The Wi-Fi record read from NetworkManager's settings dictionary as it
// arrives over D-Bus. Input: the body of a GetSettings reply, marshalled
// little-endian; GLib's D-Bus reader (the one libnm's replies go through)
// takes it apart. Properties: the dictionary keeps every section and key in
// the order sent; written back for NetworkManager it reads the same; a
// record reads back equal from its own dictionary; a rejected dictionary
// gives no record and a reason that names keys, never a value.
#include "FuzzCheck.h"
#include "services/networkmanager/NetworkManagerSetting.h"
#include "services/networkmanager/NmSettingsVariant.h"

#include <QRegularExpression>

#include <gio/gio.h>

#include <cstdint>
#include <cstring>

namespace {

// A method return header for reply serial 1 with signature "a{sa{sv}}",
// padded to 8; the body length goes in at offset 4.
constexpr unsigned char kReplyHeader[40] = {
    'l', 2, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 23, 0, 0, 0,
    5, 1, 'u', 0, 1, 0, 0, 0,
    8, 1, 'g', 0, 9, 'a', '{', 's', 'a', '{', 's', 'v', '}', '}', 0, 0,
};

// The reply's body as GLib demarshals it ("(a{sa{sv}})"); nullptr when GLib
// refuses the bytes.
GVariant *demarshal(const uint8_t *data, size_t size)
{
    QByteArray blob(reinterpret_cast<const char *>(kReplyHeader), sizeof kReplyHeader);
    const quint32 length = quint32(size);
    std::memcpy(blob.data() + 4, &length, sizeof length);
    blob.append(reinterpret_cast<const char *>(data), qsizetype(size));
    GDBusMessage *message = g_dbus_message_new_from_blob(reinterpret_cast<guchar *>(blob.data()), gsize(blob.size()),
                                                         G_DBUS_CAPABILITY_FLAGS_NONE, nullptr);
    if (!message)
        return nullptr;
    GVariant *body = g_dbus_message_get_body(message);
    if (body)
        g_variant_ref(body);
    g_object_unref(message);
    return body;
}

QStringList names(const NmSettingsDict &settings)
{
    QStringList result;
    for (const NmSettingsSection &section : settings) {
        result << QStringLiteral("[%1]").arg(section.name);
        for (const NmSettingsEntry &entry : section.entries)
            result << entry.key;
    }
    return result;
}

// The same walk straight over GLib's value: sections and keys as sent.
QStringList namesSent(GVariant *reply)
{
    QStringList result;
    GVariant *dict = g_variant_get_child_value(reply, 0);
    for (gsize i = 0; i < g_variant_n_children(dict); ++i) {
        const char *section = nullptr;
        GVariant *entries = nullptr;
        g_variant_get_child(dict, i, "{&s@a{sv}}", &section, &entries);
        result << QStringLiteral("[%1]").arg(QString::fromUtf8(section));
        for (gsize j = 0; j < g_variant_n_children(entries); ++j) {
            const char *key = nullptr;
            g_variant_get_child(entries, j, "{&sv}", &key, nullptr);
            result << QString::fromUtf8(key);
        }
        g_variant_unref(entries);
    }
    g_variant_unref(dict);
    return result;
}

NmSettingsDict throughGLib(const NmSettingsDict &settings)
{
    GVariant *variant = g_variant_ref_sink(nmSettingsToVariant(settings));
    NmSettingsDict back = nmSettingsFromVariant(variant);
    g_variant_unref(variant);
    return back;
}

void checkRejection(const std::optional<NetworkManagerSetting> &record, const QString &reason)
{
    // Section and key names are the reader's own; nothing else may show.
    static const QRegularExpression valueFree(QStringLiteral(
        R"(^section "[a-z0-9-]+" is missing$)"
        R"(|^key "[a-z]+" is missing in section "[a-z0-9-]+"$)"
        R"(|^key "[a-z]+" in section "[a-z0-9-]+" is not (a boolean|a byte array|valid UTF-8)$)"));
    FUZZ_CHECK(!record, "a rejected dictionary gives no record");
    FUZZ_CHECK(valueFree.match(reason).hasMatch(), "the reason names keys, never a value");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    GVariant *reply = demarshal(data, size);
    if (!reply) {
        // As the client does with a failed call: nothing to read.
        QString reason;
        const auto record = NetworkManagerSetting::de(nmSettingsFromVariant(nullptr), &reason);
        checkRejection(record, reason);
        return 0;
    }
    const NmSettingsDict settings = nmSettingsFromVariant(reply);
    FUZZ_CHECK(names(settings) == namesSent(reply), "every section and key kept, in the order sent");
    g_variant_unref(reply);

    // What would be written back to NetworkManager reads the same.
    const NmSettingsDict back = throughGLib(settings);
    FUZZ_CHECK(names(back) == names(settings), "written and read back: same sections and keys, in order");
    for (qsizetype i = 0; i < settings.size(); ++i) {
        for (qsizetype j = 0; j < settings.at(i).entries.size(); ++j)
            FUZZ_CHECK(nmValueText(back.at(i).entries.at(j).value) == nmValueText(settings.at(i).entries.at(j).value),
                       "written and read back: same values");
    }

    QString reason;
    const std::optional<NetworkManagerSetting> record = NetworkManagerSetting::de(settings, &reason);
    if (!record) {
        checkRejection(record, reason);
        return 0;
    }
    FUZZ_CHECK(!record->security || record->security->psk == NetworkManagerSettingSecurity::unknownPsk,
               "a passphrase is never taken from the settings");
    const NmSettingsDict written = record->ser();
    QStringList sections;
    for (const NmSettingsSection &section : written)
        sections << section.name;
    QStringList expected{QStringLiteral("connection"), QStringLiteral("802-11-wireless"), QStringLiteral("ipv4"),
                         QStringLiteral("ipv6")};
    if (record->security)
        expected << QStringLiteral("802-11-wireless-security");
    FUZZ_CHECK(sections == expected, "the record writes its sections in order");
    const std::optional<NetworkManagerSetting> again = NetworkManagerSetting::de(throughGLib(written));
    FUZZ_CHECK(again && *again == *record, "a record reads back equal from its own dictionary");
    return 0;
}
