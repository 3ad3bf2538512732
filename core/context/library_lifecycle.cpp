// What the settings library does when a driver library loads and unloads.
#include "core/context.hpp"
#include "core/description/description_cache.hpp"
#include "core/system_services.hpp"

// The context cache is emptied before the locks that guard it exist.
void CfgLibraryAttach() {
  CfgResetContextCache();
  CfgInitLocks();
}

// The description list goes first (parked contexts only point into it),
// then every parked context, then the locks and the mutex handle.
void CfgLibraryDetach() {
  RulFreeDescriptionCache();
  CfgPurgeContextCache(1);
  CfgDeleteLocks();
}
