/*
 * Turns the signal's first argument into a device list through ConnectivityDemarshal, with the
 * signature pinned at compile time.
 */
#include "ComOrvekConnectivityManagerAvailableScales.h"
#include "ConnectivityDemarshal.h"

#include <string_view>

static_assert(std::string_view(ComOrvekConnectivityManagerAvailableScales::expectedSignature) == "a(ss)",
              "body() reads a list of (deviceName, deviceId): make it follow AvailableScales in the XML");

QList<AvailableDevice> ComOrvekConnectivityManagerAvailableScales::body() const
{
    // value(0) yields an invalid QVariant, not an assertion, on an empty list.
    return ConnectivityDemarshal::availableDevices(arguments().value(0));
}
