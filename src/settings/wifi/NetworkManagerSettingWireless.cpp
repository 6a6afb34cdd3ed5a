#include "NetworkManagerSettingWireless.h"
