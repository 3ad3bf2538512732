// Exported Pat* entry points of devdata for a status monitor.
#include "plat/platform.h"

// Process attach and detach, through the start-up glue; the library's own
// handle is PlatOwnModule().
extern "C" PLATAPI BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
PLAT_MODULE_ENTRY(DllMain)
