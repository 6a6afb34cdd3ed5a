#include "ComOrvekConnectivityManagerAvailableScales.h"
#include "ConnectivityDemarshal.h"

QList<AvailableDevice> ComOrvekConnectivityManagerAvailableScales::body() const
{
    return ConnectivityDemarshal::availableDevices(arguments().value(0));
}
