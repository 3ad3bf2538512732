// Exported Pat* entry points of devdata for a status monitor.
#include "plat/platform.h"
