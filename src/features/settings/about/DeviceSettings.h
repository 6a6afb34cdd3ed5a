#pragma once

#include "AccessCode.h"

#include <QString>

// The device's own settings for the cloud row of the About page: the
// six-digit access code and the cloud public key. They are device data,
// provisioned by scripts/provision-device.sh, never built into the program.
//
// The file holds `key=value` lines (`#` comments and blank lines allowed):
//   access_code=NNNNNN
//   cloud_public_key=PATH   (a PEM "PUBLIC KEY" file; relative to the folder
//                            of the settings file)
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

private:
    AccessCode m_accessCode;
    QString m_cloudQrText;
};
