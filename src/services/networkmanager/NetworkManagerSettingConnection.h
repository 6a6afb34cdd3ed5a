#pragma once

#include "NmSettingsDict.h"

#include <QString>
#include <optional>

// Section "connection" of a profile.
struct NetworkManagerSettingConnection
{
    QString type;
    QString uuid; // 36-character text form
    QString id;   // the name NetworkManager shows

    // Needs "id", "type" and "uuid"; an "autoconnect" that is there must be a
    // boolean (it is checked, not kept, so NetworkManager's default stays).
    static std::optional<NetworkManagerSettingConnection> de(const NmSettingsSection &section,
                                                             QString *error = nullptr);
    QList<NmSettingsEntry> ser() const;

    bool operator==(const NetworkManagerSettingConnection &) const = default;
};
