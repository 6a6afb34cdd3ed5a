#pragma once

#include "NmSettingsDict.h"

#include <QString>
#include <optional>

// Section "802-11-wireless" of a profile.
struct NetworkManagerSettingWireless
{
    QString ssid; // on D-Bus its UTF-8 bytes ("ay")
    QString mode;
    // A network that does not broadcast its name: NetworkManager probes for it.
    bool hidden = false;

    // Needs "ssid" (bytes that are strict UTF-8) and "mode"; a "hidden" that is
    // there must be a boolean.
    static std::optional<NetworkManagerSettingWireless> de(const NmSettingsSection &section,
                                                           QString *error = nullptr);
    QList<NmSettingsEntry> ser() const;

    // SSID bytes as strict UTF-8: any invalid sequence fails instead of
    // becoming U+FFFD, and a leading byte order mark is part of the name.
    static std::optional<QString> decodeSsid(const QByteArray &bytes);

    bool operator==(const NetworkManagerSettingWireless &) const = default;
};
