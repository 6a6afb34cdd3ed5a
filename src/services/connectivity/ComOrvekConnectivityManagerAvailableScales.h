/*
 * Gives the scale list signal its typed form: the constants tell SignalStream what to subscribe to
 * and which signature to accept, and body() decodes on demand.
 */
#pragma once

#include "AvailableDevice.h"
#include "ConnectivityInterface.h"
#include "ConnectivitySignal.h"
#include <QList>

// AvailableScales: the scales the service can see (empty: none).
class ComOrvekConnectivityManagerAvailableScales : public ConnectivitySignal
{
public:
    using ConnectivitySignal::ConnectivitySignal;
    // From com.Orvek.Connectivity.Manager.xml.
    static constexpr const char *memberName = ConnectivityInterface::Signal::AvailableScales::member;
    static constexpr const char *expectedSignature = ConnectivityInterface::Signal::AvailableScales::signature;

    // Decodes anew on each call; at most maxDevices entries come back.
    QList<AvailableDevice> body() const;
};
