/*
 * Builds a Wi-Fi profile record from an SSID, or reads one from a settings dictionary, and turns
 * it back into such a dictionary. New profiles start in unprotected(), and the public constructor
 * delegates to it before adding the security part. de() and ser() leave the keys to the section
 * records and handle only which sections must exist and in which order they are written.
 */
#include "NetworkManagerSetting.h"

#include <QUuid>

namespace {

// Each call draws a new UUID, so two profiles built for the same SSID never compare equal.
NetworkManagerSettingConnection newConnection(const QString &ssid)
{
    // QUuid draws version 4 (random) UUIDs; NetworkManager wants the lower-case
    // form with hyphens and no braces.
    return {QStringLiteral("802-11-wireless"), QUuid::createUuid().toString(QUuid::WithoutBraces), ssid};
}

// On null the reason is already in the error, so callers just return.
const NmSettingsSection *requiredSection(const NmSettingsDict &settings, const QString &name, QString *error)
{
    const NmSettingsSection *found = section(settings, name);
    if (!found)
        setNmSettingsError(error, QStringLiteral("section \"%1\" is missing").arg(name));
    return found;
}

} // namespace

NetworkManagerSetting::NetworkManagerSetting(const QString &ssid, const QString &password,
                                             KeyManagement keyManagement)
    : NetworkManagerSetting(unprotected(ssid))
{
    // Only this value differs between the two kinds of security; the "open" below is the same for
    // both.
    const QString keyMgmt = keyManagement == KeyManagement::Sae ? QStringLiteral("sae") : QStringLiteral("wpa-psk");
    security = NetworkManagerSettingSecurity{keyMgmt, QStringLiteral("open"), password};
}

NetworkManagerSetting NetworkManagerSetting::unprotected(const QString &ssid)
{
    // security is left unset, which is what marks the network as open in ser().
    NetworkManagerSetting setting;
    setting.connection = newConnection(ssid);
    setting.wireless = {ssid, QStringLiteral("infrastructure")};
    setting.ipv4 = {QStringLiteral("auto")};
    setting.ipv6 = {QStringLiteral("auto")};
    return setting;
}

// Sections are read in a fixed order and the first problem ends the reading. If both "connection"
// and "ipv6" are missing, only "connection" is reported.
std::optional<NetworkManagerSetting> NetworkManagerSetting::de(const NmSettingsDict &settings, QString *error)
{
    NetworkManagerSetting setting;

    const NmSettingsSection *connection = requiredSection(settings, connectionSection, error);
    if (!connection)
        return std::nullopt;
    auto connectionRecord = NetworkManagerSettingConnection::de(*connection, error);
    if (!connectionRecord)
        return std::nullopt;
    setting.connection = *connectionRecord;

    const NmSettingsSection *wireless = requiredSection(settings, wirelessSection, error);
    if (!wireless)
        return std::nullopt;
    auto wirelessRecord = NetworkManagerSettingWireless::de(*wireless, error);
    if (!wirelessRecord)
        return std::nullopt;
    setting.wireless = *wirelessRecord;

    // The one optional section: absent means an open network, but a section that is there and
    // can't be read fails the whole profile instead of passing as open.
    if (const NmSettingsSection *security = section(settings, securitySection)) {
        setting.security = NetworkManagerSettingSecurity::de(*security, error);
        if (!setting.security)
            return std::nullopt;
    }

    const NmSettingsSection *ipv4 = requiredSection(settings, ipv4Section, error);
    if (!ipv4)
        return std::nullopt;
    auto ipv4Record = NetworkManagerSettingIPv4::de(*ipv4, error);
    if (!ipv4Record)
        return std::nullopt;
    setting.ipv4 = *ipv4Record;

    const NmSettingsSection *ipv6 = requiredSection(settings, ipv6Section, error);
    if (!ipv6)
        return std::nullopt;
    auto ipv6Record = NetworkManagerSettingIPv6::de(*ipv6, error);
    if (!ipv6Record)
        return std::nullopt;
    setting.ipv6 = *ipv6Record;

    return setting;
}

NmSettingsDict NetworkManagerSetting::ser() const
{
    NmSettingsDict settings{
        {connectionSection, connection.ser()},
        {wirelessSection, wireless.ser()},
        {ipv4Section, ipv4.ser()},
        {ipv6Section, ipv6.ser()},
    };
    // Four sections for an open network, five for a secured one, with security appended last.
    if (security)
        settings.append({securitySection, security->ser()});
    return settings;
}
