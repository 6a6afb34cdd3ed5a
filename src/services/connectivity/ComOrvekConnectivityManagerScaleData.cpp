/*
 * Unpacks the signal's single struct argument into a ScaleReading.
 */
#include "ComOrvekConnectivityManagerScaleData.h"
#include "ConnectivityDemarshal.h"

#include <string_view>

// The letters are double, uint32, uint16 and two booleans.
static_assert(std::string_view(ComOrvekConnectivityManagerScaleData::expectedSignature) == "(duqbb)",
              "body() reads the struct into ScaleReading: make both follow ScaleData in the XML");

ScaleReading ComOrvekConnectivityManagerScaleData::body() const
{
    return ConnectivityDemarshal::scaleReading(arguments().value(0));
}
