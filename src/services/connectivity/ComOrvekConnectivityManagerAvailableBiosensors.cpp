#include "ComOrvekConnectivityManagerAvailableBiosensors.h"
#include "ConnectivityDemarshal.h"

QList<AvailableDevice> ComOrvekConnectivityManagerAvailableBiosensors::body() const
{
    return ConnectivityDemarshal::availableDevices(arguments().value(0));
}
