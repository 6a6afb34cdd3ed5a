#pragma once

#include "ComOrvekConnectivityManager.h"

// The process-wide connectivity manager proxy on dbusClient(), created on
// first use and never released.
ComOrvekConnectivityManager &orvekConnManager();
