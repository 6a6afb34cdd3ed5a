/*
 * Decodes the body of the AvailableBiosensors signal into a list of devices.
 */
#include "ComOrvekConnectivityManagerAvailableBiosensors.h"
#include "ConnectivityDemarshal.h"

#include <string_view>

static_assert(std::string_view(ComOrvekConnectivityManagerAvailableBiosensors::expectedSignature) == "a(ss)",
              "body() reads a list of (deviceName, deviceId): make it follow AvailableBiosensors in the XML");

QList<AvailableDevice> ComOrvekConnectivityManagerAvailableBiosensors::body() const
{
    // value(0) yields an invalid QVariant when there are no arguments, where at(0) would assert.
    return ConnectivityDemarshal::availableDevices(arguments().value(0));
}
