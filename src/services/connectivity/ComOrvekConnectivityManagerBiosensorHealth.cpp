/*
 * Reads the health code straight from the argument list, since a plain uint32 needs no
 * demarshalling.
 */
#include "ComOrvekConnectivityManagerBiosensorHealth.h"
#include "ConnectivityDemarshal.h"

#include <string_view>

static_assert(std::string_view(ComOrvekConnectivityManagerBiosensorHealth::expectedSignature) == "u",
              "body() reads one uint32: make it follow BiosensorHealth in the XML");

quint32 ComOrvekConnectivityManagerBiosensorHealth::body() const
{
    // A missing argument reads as 0.
    return arguments().value(0).toUInt();
}
