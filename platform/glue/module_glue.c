/* The start-up glue linked into every library that has a DllMain: the only
 * code of the library that runs when it is mapped or unmapped, whoever maps
 * it (LoadLibraryW or a plain dlopen). It reaches the library's own entry
 * through the hidden alias that PLAT_MODULE_ENTRY makes, never through the
 * exported DllMain, which may bind to another library's. */
#include "plat/module.h"

BOOL WINAPI PlatOwnDllMain(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID lpvReserved) __attribute__((visibility("hidden")));

/* The library's handle; its address also tells the layer which object this
 * is. */
static HMODULE own_module;

__attribute__((visibility("hidden"))) HMODULE PlatOwnModule(void) { return own_module; }

__attribute__((constructor)) static void plat_glue_attach(void) { PlatModuleStartup(&own_module, PlatOwnDllMain); }

__attribute__((destructor)) static void plat_glue_detach(void) { PlatModuleShutdown(&own_module, PlatOwnDllMain); }
