/*
 * Reads the scale's health code directly from the argument list.
 */
#include "ComOrvekConnectivityManagerScaleHealth.h"
#include "ConnectivityDemarshal.h"

#include <string_view>

static_assert(std::string_view(ComOrvekConnectivityManagerScaleHealth::expectedSignature) == "u",
              "body() reads one uint32: make it follow ScaleHealth in the XML");

quint32 ComOrvekConnectivityManagerScaleHealth::body() const
{
    // A missing argument reads as 0, which scaleStatusFromCode maps to unint.
    return arguments().value(0).toUInt();
}
