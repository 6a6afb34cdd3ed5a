#include "NetworkManagerSettingIPv4.h"
