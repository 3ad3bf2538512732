// Exported entry points of melvgr; each forwards to an internal function.
#include "plat/platform.h"
