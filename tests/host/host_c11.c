/* The driver host's header compiles as C11. */
#include "plat/driver_host.h"

size_t host_c11_brush_size(void) { return sizeof(PLATHOSTBRUSH); }
