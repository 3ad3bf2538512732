// Exported entry points of melvui; each forwards to an internal function.
#include "core/build_variant.hpp"
#include "core/context.hpp"
#include "plat/platform.h"

// Process attach and detach, through the start-up glue; the library's own
// handle is PlatOwnModule(). The settings library learns which library it
// serves, creates its locks at attach and releases its descriptions,
// parked contexts and locks at detach.
extern "C" PLATAPI BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    CfgSetBuildVariant(CoreVariant::Ui);
    CfgLibraryAttach();
  } else if (reason == DLL_PROCESS_DETACH) {
    CfgLibraryDetach();
  }
  return TRUE;
}
PLAT_MODULE_ENTRY(DllMain)
