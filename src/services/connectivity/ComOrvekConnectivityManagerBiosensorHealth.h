/*
 * Carries a biosensor health code from the bus to listeners, with the name and signature
 * SignalStream needs to subscribe and check.
 */
#pragma once

#include "BiosensorStatus.h"
#include "ConnectivityInterface.h"
#include "ConnectivitySignal.h"

// BiosensorHealth: a biosensorStatus code (see biosensorStatusFromCode).
class ComOrvekConnectivityManagerBiosensorHealth : public ConnectivitySignal
{
public:
    using ConnectivitySignal::ConnectivitySignal;
    // From com.Orvek.Connectivity.Manager.xml.
    static constexpr const char *memberName = ConnectivityInterface::Signal::BiosensorHealth::member;
    static constexpr const char *expectedSignature = ConnectivityInterface::Signal::BiosensorHealth::signature;

    // The raw code, left for the caller to decode.
    quint32 body() const;
};
