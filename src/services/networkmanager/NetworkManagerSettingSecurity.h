#pragma once

#include "NmSettingsDict.h"

#include <QString>
#include <optional>

// Section "802-11-wireless-security" of a profile.
//
// `psk` is the passphrase: never print or log it, nor put it into an error
// text. NetworkManager does not hand it out with the settings, so a record
// read back holds "?" instead.
struct NetworkManagerSettingSecurity
{
    std::optional<QString> keyMgmt;
    std::optional<QString> authAlg;
    QString psk;

    static inline const QString unknownPsk = QStringLiteral("?");

    // Never fails: "key-mgmt" and "auth-alg" are optional and "psk" is not read.
    static std::optional<NetworkManagerSettingSecurity> de(const NmSettingsSection &section,
                                                           QString *error = nullptr);
    QList<NmSettingsEntry> ser() const;

    bool operator==(const NetworkManagerSettingSecurity &) const = default;
};
