#pragma once

#include <QString>

// The device's own settings for the cloud row of the About page: the
// six-digit access code and the cloud public key. They are device data,
// provisioned by scripts/provision-device.sh, never built into the program.
//
// Placeholder interface; the reader is still to be written.
class DeviceSettings
{
public:
    // /etc/orvek-shell/device.conf, or $ORVEK_DEVICE_SETTINGS when set.
    static QString defaultPath();
    // Reads and checks the settings; logs one line for each problem found.
    static DeviceSettings load(const QString &path = defaultPath());

    // True when a valid access code is set and `entered` equals it. The
    // comparison takes the same time whatever digit differs.
    bool acceptsAccessCode(const QString &entered) const;
    // The public key text the cloud QR code holds (279 characters), or
    // empty when the key is missing or refused.
    QString cloudQrText() const;
};
