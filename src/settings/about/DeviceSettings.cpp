#include "DeviceSettings.h"

// Placeholder definitions until the reader is written: no code is accepted
// and there is no key.
QString DeviceSettings::defaultPath()
{
    return QStringLiteral("/etc/orvek-shell/device.conf");
}

DeviceSettings DeviceSettings::load(const QString &)
{
    return {};
}

bool DeviceSettings::acceptsAccessCode(const QString &) const
{
    return false;
}

QString DeviceSettings::cloudQrText() const
{
    return {};
}
