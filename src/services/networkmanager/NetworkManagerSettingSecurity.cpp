/*
 * Maps the wireless security section to a record and back; a record that was read carries the
 * placeholder, and ser() writes psk whatever it holds.
 */
#include "NetworkManagerSettingSecurity.h"

std::optional<NetworkManagerSettingSecurity> NetworkManagerSettingSecurity::de(const NmSettingsSection &section,
                                                                               QString *error)
{
    Q_UNUSED(error);
    // NetworkManager keeps the passphrase to itself; whatever "psk" holds here
    // is not the real one.
    return NetworkManagerSettingSecurity{
        nmOptionalText(section, QStringLiteral("key-mgmt")),
        nmOptionalText(section, QStringLiteral("auth-alg")),
        unknownPsk,
    };
}

QList<NmSettingsEntry> NetworkManagerSettingSecurity::ser() const
{
    QList<NmSettingsEntry> entries;
    // An unset optional leaves its key out, while an empty text is still written as an empty
    // string.
    if (keyMgmt)
        entries.append({QStringLiteral("key-mgmt"), *keyMgmt});
    if (authAlg)
        entries.append({QStringLiteral("auth-alg"), *authAlg});
    entries.append({QStringLiteral("psk"), psk});
    return entries;
}
