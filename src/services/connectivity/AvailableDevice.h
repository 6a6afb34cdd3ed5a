#pragma once

#include <QString>

// One device the service can see, an element of "a(ss)".
struct AvailableDevice
{
    QString deviceName;
    QString deviceId; // passed unchanged to PairScale / PairBiosensor

    friend bool operator==(const AvailableDevice &, const AvailableDevice &) = default;
};
