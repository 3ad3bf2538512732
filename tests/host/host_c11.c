/* The driver host's header compiles as C11. */
#include "plat/driver_host.h"

size_t host_c11_brush_size(void) { return sizeof(PLATHOSTBRUSH); }
size_t host_c11_font_size(void) { return sizeof(PLATHOSTFONT); }
size_t host_c11_text_size(void) { return sizeof(PLATHOSTTEXT); }
