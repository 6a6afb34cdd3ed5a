#include "NetworkManagerSetting.h"
