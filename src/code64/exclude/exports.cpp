// Exported entry points of melvexc; each forwards to an internal function.
#include "plat/platform.h"
