#include "ComOrvekConnectivityManagerScaleHealth.h"
#include "ConnectivityDemarshal.h"

quint32 ComOrvekConnectivityManagerScaleHealth::body() const
{
    return arguments().value(0).toUInt();
}
