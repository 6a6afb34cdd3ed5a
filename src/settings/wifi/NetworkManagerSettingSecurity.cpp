#include "NetworkManagerSettingSecurity.h"
