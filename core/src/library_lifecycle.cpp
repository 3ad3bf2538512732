// What the settings library does when a driver library loads and unloads.
#include "core/context.hpp"
#include "core/pending.hpp"
#include "core/system_services.hpp"

void CfgLibraryAttach() { CfgInitLocks(); }

// The description list goes first (parked contexts only point into it),
// then every parked context, then the locks and the mutex handle.
void CfgLibraryDetach() {
  RulFreeDescriptionCache();
  CfgPurgeContextCache(1);
  CfgDeleteLocks();
}
