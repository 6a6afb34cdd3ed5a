/*
 * Carries just the "method" entry of an IP section; other keys are ignored when reading, so ser()
 * cannot write them back.
 */
#include "NetworkManagerSettingIPv4.h"

std::optional<NetworkManagerSettingIPv4> NetworkManagerSettingIPv4::de(const NmSettingsSection &section, QString *error)
{
    const auto method = nmRequiredText(section, QStringLiteral("method"), error);
    if (!method)
        return std::nullopt;
    return NetworkManagerSettingIPv4{*method};
}

QList<NmSettingsEntry> NetworkManagerSettingIPv4::ser() const
{
    return {{QStringLiteral("method"), method}};
}
