#include "WeightDialogMode.h"
