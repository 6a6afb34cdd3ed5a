#include "NmSettingsVariant.h"
