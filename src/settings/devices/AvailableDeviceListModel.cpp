#include "AvailableDeviceListModel.h"
