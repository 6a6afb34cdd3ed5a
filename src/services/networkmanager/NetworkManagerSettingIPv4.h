#pragma once

#include "NmSettingsDict.h"

#include <QString>
#include <optional>

// Section "ipv4" of a profile; "ipv6" is read and written the same way.
struct NetworkManagerSettingIPv4
{
    QString method;

    static std::optional<NetworkManagerSettingIPv4> de(const NmSettingsSection &section, QString *error = nullptr);
    QList<NmSettingsEntry> ser() const;

    bool operator==(const NetworkManagerSettingIPv4 &) const = default;
};

using NetworkManagerSettingIPv6 = NetworkManagerSettingIPv4;
