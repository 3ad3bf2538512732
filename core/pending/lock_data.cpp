// Pending: the lock data of printer data. Until it lands nothing is
// applied, and a printer with an active lock answers as if its lock value
// were missing.
#include "core/pending.hpp"
#include "core/setting_predicates.hpp"

int PerApplyLockData(HANDLE, SettingsContext *context) {
  const bool locked = CfgIsTrayLocked(context) || CfgIsMediaLocked(context) || CfgIsPrintTypeLocked(context) ||
                      CfgIsColorLocked(context) || CfgIsNupKindLocked(context) || CfgIsDuplexLocked(context) ||
                      CfgIsResolutionLocked(context);
  return locked ? 0 : 1;
}
