// Exported entry points of melvui; each forwards to an internal function.
#include "plat/platform.h"
