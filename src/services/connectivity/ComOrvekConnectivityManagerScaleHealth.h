/*
 * Carries a scale health code from the bus to listeners, after SignalStream has checked its
 * signature.
 */
#pragma once

#include "ConnectivityInterface.h"
#include "ConnectivitySignal.h"
#include "ScaleStatus.h"

// ScaleHealth: a scaleStatus code (see scaleStatusFromCode).
class ComOrvekConnectivityManagerScaleHealth : public ConnectivitySignal
{
public:
    using ConnectivitySignal::ConnectivitySignal;
    // From com.Orvek.Connectivity.Manager.xml.
    static constexpr const char *memberName = ConnectivityInterface::Signal::ScaleHealth::member;
    static constexpr const char *expectedSignature = ConnectivityInterface::Signal::ScaleHealth::signature;

    // Undecoded: 5 maps to paired, while 6 and above give nullopt in scaleStatusFromCode.
    quint32 body() const;
};
