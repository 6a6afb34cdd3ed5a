#include "Login1Client.h"
