#pragma once

#include "ConnectivitySignal.h"
#include "ScaleReading.h"

// ScaleData: one reading of a weigh-in.
class ComOrvekConnectivityManagerScaleData : public ConnectivitySignal
{
public:
    using ConnectivitySignal::ConnectivitySignal;
    static constexpr const char *memberName = "ScaleData";
    static constexpr const char *expectedSignature = "(duqbb)";

    ScaleReading body() const;
};
