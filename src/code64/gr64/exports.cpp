// Exported entry points of melvgr; each forwards to an internal function.
#include "gr64/driver_entry.hpp"
#include "plat/module.h"
#include "plat/platform.h"

// Process attach and detach, through the start-up glue; the library's own
// handle is PlatOwnModule(), which every physical device keeps a copy of.
extern "C" PLATAPI BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    GrProcessAttach(PlatOwnModule());
  } else if (reason == DLL_PROCESS_DETACH) {
    GrProcessDetach();
  }
  return TRUE;
}
PLAT_MODULE_ENTRY(DllMain)

extern "C" PLATAPI BOOL APIENTRY DrvQueryDriverInfo(DWORD dwMode, PVOID pBuffer, DWORD cbBuf, PDWORD pcbNeeded) {
  return GrQueryDriverInfo(dwMode, pBuffer, cbBuf, pcbNeeded);
}

extern "C" PLATAPI BOOL APIENTRY DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA *pded) {
  return GrFillDriverTable(iEngineVersion, cj, pded);
}

extern "C" PLATAPI VOID APIENTRY DrvDisableDriver(void) { GrDisableDriver(); }
