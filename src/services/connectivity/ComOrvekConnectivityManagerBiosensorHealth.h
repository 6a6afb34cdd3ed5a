#pragma once

#include "ConnectivitySignal.h"
#include "BiosensorStatus.h"

// BiosensorHealth: a biosensorStatus code (see biosensorStatusFromCode).
class ComOrvekConnectivityManagerBiosensorHealth : public ConnectivitySignal
{
public:
    using ConnectivitySignal::ConnectivitySignal;
    static constexpr const char *memberName = "BiosensorHealth";
    static constexpr const char *expectedSignature = "u";

    quint32 body() const;
};
