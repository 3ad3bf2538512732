/* A library without DllMain or start-up glue, as a resource-only library is:
 * the loader must take it all the same. */
#include "plat/types.h"

PLATAPI int PlainAnswer(void) { return 42; }
