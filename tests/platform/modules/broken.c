/* A library one of whose imports exists nowhere: loading it must fail. */
#include "plat/types.h"

extern int melv_probe_import_that_exists_nowhere(void);

PLATAPI int BrokenAnswer(void) { return melv_probe_import_that_exists_nowhere(); }
