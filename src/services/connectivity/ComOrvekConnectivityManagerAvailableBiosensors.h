#pragma once

#include "ConnectivitySignal.h"
#include "AvailableDevice.h"
#include <QList>

// AvailableBiosensors: the biosensors the service can see (empty: none).
class ComOrvekConnectivityManagerAvailableBiosensors : public ConnectivitySignal
{
public:
    using ConnectivitySignal::ConnectivitySignal;
    static constexpr const char *memberName = "AvailableBiosensors";
    static constexpr const char *expectedSignature = "a(ss)";

    QList<AvailableDevice> body() const;
};
