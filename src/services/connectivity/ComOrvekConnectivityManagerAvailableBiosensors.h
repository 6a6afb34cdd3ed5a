/*
 * Gives one D-Bus signal a typed form. SignalStream subscribes with memberName, compares each
 * message's signature with expectedSignature, and on a match builds this object from the message;
 * body() then hands listeners the devices.
 */
#pragma once

#include "AvailableDevice.h"
#include "ConnectivityInterface.h"
#include "ConnectivitySignal.h"
#include <QList>

// AvailableBiosensors: the biosensors the service can see (empty: none).
class ComOrvekConnectivityManagerAvailableBiosensors : public ConnectivitySignal
{
public:
    using ConnectivitySignal::ConnectivitySignal;
    // From com.Orvek.Connectivity.Manager.xml.
    static constexpr const char *memberName = ConnectivityInterface::Signal::AvailableBiosensors::member;
    static constexpr const char *expectedSignature = ConnectivityInterface::Signal::AvailableBiosensors::signature;

    QList<AvailableDevice> body() const;
};
