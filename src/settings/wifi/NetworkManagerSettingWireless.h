#pragma once

#include "NmSettingsDict.h"

#include <QString>
#include <optional>

// Section "802-11-wireless" of a profile.
struct NetworkManagerSettingWireless
{
    QString ssid; // on D-Bus its UTF-8 bytes ("ay")
    QString mode;

    // Needs "ssid" (bytes that are strict UTF-8) and "mode"; a "hidden" that is
    // there must be a boolean (checked, not kept).
    static std::optional<NetworkManagerSettingWireless> de(const NmSettingsSection &section,
                                                           QString *error = nullptr);
    QList<NmSettingsEntry> ser() const;

    bool operator==(const NetworkManagerSettingWireless &) const = default;
};
