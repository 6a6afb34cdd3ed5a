#pragma once

#include "NetworkManagerSettingConnection.h"
#include "NetworkManagerSettingIPv4.h"
#include "NetworkManagerSettingSecurity.h"
#include "NetworkManagerSettingWireless.h"
#include "NmSettingsDict.h"

#include <QLatin1String>
#include <QString>
#include <optional>

// One Wi-Fi profile as NetworkManager exchanges it: built here for
// AddConnection, or read from a saved profile's settings.
//
// It holds a passphrase (security->psk): there is deliberately no QDebug
// operator, and no error text carries a value.
class NetworkManagerSetting
{
public:
    static constexpr QLatin1String connectionSection{"connection"};
    static constexpr QLatin1String wirelessSection{"802-11-wireless"};
    static constexpr QLatin1String securitySection{"802-11-wireless-security"};
    static constexpr QLatin1String ipv4Section{"ipv4"};
    static constexpr QLatin1String ipv6Section{"ipv6"};

    // How a secured profile authenticates: WPA/WPA2 personal ("wpa-psk") or
    // WPA3 personal ("sae"), both with a passphrase.
    enum class KeyManagement { WpaPsk, Sae };

    // A new profile for a WPA network with a passphrase, used as given, and a
    // newly drawn random UUID.
    NetworkManagerSetting(const QString &ssid, const QString &password,
                          KeyManagement keyManagement = KeyManagement::WpaPsk);
    // A new profile for an open network: no security section.
    static NetworkManagerSetting unprotected(const QString &ssid);

    // Reads NetworkManager's settings; keys and sections it does not know are
    // ignored. Fails on a missing required section or key, an "autoconnect" or
    // "hidden" that is not a boolean, or an SSID that is not strict UTF-8,
    // with the reason in *error when given; never returns a partial record.
    static std::optional<NetworkManagerSetting> de(const NmSettingsDict &settings, QString *error = nullptr);
    // Sections "connection", "802-11-wireless", "ipv4", "ipv6", then
    // "802-11-wireless-security" when there is one; nothing else.
    NmSettingsDict ser() const;

    NetworkManagerSettingConnection connection;
    NetworkManagerSettingWireless wireless;
    std::optional<NetworkManagerSettingSecurity> security;
    NetworkManagerSettingIPv4 ipv4;
    NetworkManagerSettingIPv6 ipv6;

    bool operator==(const NetworkManagerSetting &) const = default;

private:
    NetworkManagerSetting() = default;
};
