/*
 * Turns the "connection" section into three strings and back. Reading stops at the first entry
 * that fails, and keys without a field here are dropped.
 */
#include "NetworkManagerSettingConnection.h"

std::optional<NetworkManagerSettingConnection> NetworkManagerSettingConnection::de(const NmSettingsSection &section,
                                                                                   QString *error)
{
    const auto id = nmRequiredText(section, QStringLiteral("id"), error);
    if (!id)
        return std::nullopt;
    const auto type = nmRequiredText(section, QStringLiteral("type"), error);
    if (!type)
        return std::nullopt;
    const auto uuid = nmRequiredText(section, QStringLiteral("uuid"), error);
    if (!uuid)
        return std::nullopt;
    if (!nmOptionalBoolIsValid(section, QStringLiteral("autoconnect"), error))
        return std::nullopt;
    // Filled in declaration order, which differs from the order of the checks above; all three are
    // QString, so a swap would still compile.
    return NetworkManagerSettingConnection{*type, *uuid, *id};
}

QList<NmSettingsEntry> NetworkManagerSettingConnection::ser() const
{
    // "autoconnect" is left to NetworkManager's default.
    return {
        {QStringLiteral("type"), type},
        {QStringLiteral("uuid"), uuid},
        {QStringLiteral("id"), id},
    };
}
