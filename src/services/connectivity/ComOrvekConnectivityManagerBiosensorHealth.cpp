#include "ComOrvekConnectivityManagerBiosensorHealth.h"
#include "ConnectivityDemarshal.h"

quint32 ComOrvekConnectivityManagerBiosensorHealth::body() const
{
    return arguments().value(0).toUInt();
}
