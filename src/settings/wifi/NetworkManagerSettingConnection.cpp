#include "NetworkManagerSettingConnection.h"
