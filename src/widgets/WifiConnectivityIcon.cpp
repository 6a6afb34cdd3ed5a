#include "WifiConnectivityIcon.h"
