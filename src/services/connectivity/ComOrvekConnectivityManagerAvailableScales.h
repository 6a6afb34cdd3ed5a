#pragma once

#include "ConnectivitySignal.h"
#include "AvailableDevice.h"
#include <QList>

// AvailableScales: the scales the service can see (empty: none).
class ComOrvekConnectivityManagerAvailableScales : public ConnectivitySignal
{
public:
    using ConnectivitySignal::ConnectivitySignal;
    static constexpr const char *memberName = "AvailableScales";
    static constexpr const char *expectedSignature = "a(ss)";

    QList<AvailableDevice> body() const;
};
