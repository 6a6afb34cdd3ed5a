/*
 * Carries one weigh-in reading from the bus to listeners once SignalStream has matched its
 * signature.
 */
#pragma once

#include "ConnectivityInterface.h"
#include "ConnectivitySignal.h"
#include "ScaleReading.h"

// ScaleData: one reading of a weigh-in.
class ComOrvekConnectivityManagerScaleData : public ConnectivitySignal
{
public:
    using ConnectivitySignal::ConnectivitySignal;
    // From com.Orvek.Connectivity.Manager.xml.
    static constexpr const char *memberName = ConnectivityInterface::Signal::ScaleData::member;
    static constexpr const char *expectedSignature = ConnectivityInterface::Signal::ScaleData::signature;

    // contactCode may be ScaleReading::badContact, so a reading can arrive without foot contact.
    ScaleReading body() const;
};
