#include "ComOrvekConnectivityManagerScaleData.h"
#include "ConnectivityDemarshal.h"

ScaleReading ComOrvekConnectivityManagerScaleData::body() const
{
    return ConnectivityDemarshal::scaleReading(arguments().value(0));
}
