// Feature module 9 of melvui: its command, control and event callbacks.
#include "ui64/features/options/lock_module.hpp"

#include "core/feature_modules.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_lookups.hpp"
#include "core/setting_locks.hpp"
#include "core/setting_predicates.hpp"
#include "ui64/features/options/limitation_dialog.hpp"

namespace item = melv::item;

namespace {

// Routes module 9's commands and events. The lock-set and paired-reset command ranges act only
// while the defaults are locked. Two named commands reset the limitation settings or copy the
// print type into its lock. The default-lock and package-written events store, remove or strip
// lock sets and markers. Any other command or event goes to RulLockOnCommand or RulLockOnEvent.
// Control messages reach the limitation dialogs only while kLimitationFeature is enabled.
constexpr uint16_t kFirstPairedCode = 10000;
constexpr uint16_t kLastPairedCode = 11976;
constexpr uint32_t kLimitationFeature = 2;

// Print types whose kind the lock does not keep.
bool KeepsLockedPrintType(uint64_t printType) { return printType == 2 || printType == 5 || printType == 7; }

}  // namespace

uint32_t PgLockOnCommand(SettingsContext *context, uint16_t command, void *privateBlock) {
  if (!context || !context->work) return 0;
  // A command in either range that arrives while the defaults are unlocked answers 0 without
  // reaching RulLockOnCommand.
  if (command >= kCommandFirstLockSet && command <= kCommandLastLockSet) {
    if (!CfgIsDefaultLocked(context)) return 0;
    // The offset is the lock set number: 318 applies set 0, 322 set 4.
    PgApplyLockSet(context, command - kCommandFirstLockSet);
    return 1;
  }
  if (command >= kFirstPairedCode && command <= kLastPairedCode) {
    if (!CfgIsDefaultLocked(context)) return 0;
    // The whole command code is passed on, not an offset into the range.
    RulResetLockedItem(context, command);
    return 1;
  }
  switch (command) {
    case kCommandResetLimitation: PgResetLimitationSettings(context); return 1;
    case kCommandKeepPrintTypeForLock: {
      const uint64_t printType = CfgGetItemValue(context, item::kdmPrnMethod);
      if (!KeepsLockedPrintType(printType)) CfgSetItemValue(context, item::kdmLockPrnMethod, printType);
      return 1;
    }
    default: return RulLockOnCommand(context, command, privateBlock);
  }
}

intptr_t PgLockOnControl(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control, uint32_t message,
                         uintptr_t first, intptr_t second, void *) {
  if (!CfgIsFeatureEnabled(kLimitationFeature)) return 0;
  return PgLimitationOnControl(context, page, control, message, first, second);
}

uint32_t PgLockOnEvent(SettingsContext *context, uint32_t event, void *argument, void *privateBlock) {
  if (!context || !context->work) return 0;
  switch (event) {
    case kEventDefaultLockStored: PgStoreLockSets(context); return 1;
    case kEventDefaultLockOff: PgRemoveLockSets(context); return 1;
    case kEventPackagePresetsWritten:
      // argument is read as the package file path; false selects the preset files here, and the
      // next event passes true for the quality files.
      PgRemovePackageLockMarkers(context, static_cast<const char16_t *>(argument), false);
      return 1;
    case kEventPackageQualitiesWritten:
      PgRemovePackageLockMarkers(context, static_cast<const char16_t *>(argument), true);
      return 1;
    default: return RulLockOnEvent(context, event, argument, privateBlock);
  }
}
