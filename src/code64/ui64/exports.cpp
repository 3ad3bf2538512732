// Exported entry points of melvui; each forwards to an internal function.
#include "core/build_variant.hpp"
#include "core/context.hpp"
#include "core/hooks.hpp"
#include "plat/platform.h"
#include "ui64/services/settings_transfer.hpp"

// Process attach and detach, through the start-up glue; the library's own
// handle is PlatOwnModule(). The settings library learns which library it
// serves, creates its locks at attach and releases its descriptions,
// parked contexts and locks at detach; its refused settings files are
// shown to the user.
extern "C" PLATAPI BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    CfgSetBuildVariant(CoreVariant::Ui);
    const CoreHooks hooks = UiCoreHooks();
    CfgSetHooks(&hooks);
    CfgLibraryAttach();
  } else if (reason == DLL_PROCESS_DETACH) {
    CfgLibraryDetach();
  }
  return TRUE;
}
PLAT_MODULE_ENTRY(DllMain)
