#pragma once

#include "ConnectivitySignal.h"
#include "ScaleStatus.h"

// ScaleHealth: a scaleStatus code (see scaleStatusFromCode).
class ComOrvekConnectivityManagerScaleHealth : public ConnectivitySignal
{
public:
    using ConnectivitySignal::ConnectivitySignal;
    static constexpr const char *memberName = "ScaleHealth";
    static constexpr const char *expectedSignature = "u";

    quint32 body() const;
};
