// Exported entry points of melvui; each forwards to an internal function.
#include "plat/platform.h"

// Process attach and detach, through the start-up glue; the library's own
// handle is PlatOwnModule().
extern "C" PLATAPI BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
PLAT_MODULE_ENTRY(DllMain)
