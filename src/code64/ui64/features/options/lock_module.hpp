// melvui's feature module 9, usage limitation and setting locks: the
// commands that copy, reset and re-apply locked values, the events that
// carry the locks into the stamps' lock sets and the settings packages, and
// the LIMITATION and LIMITATION_STATUS dialogs. What the settings library
// already answers (command 312, the pair resets, events 59 and 60) goes to
// its callbacks.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"

inline constexpr uint16_t kLimitationConfirm = 12034;    // asked before the dialog's OK takes effect

// Commands of the module. 318-322 apply lock set 0-4; 10000-11976 reset
// the item paired with the code; both only while the defaults are locked.
inline constexpr uint16_t kCommandFirstLockSet = 318;
inline constexpr uint16_t kCommandLastLockSet = 322;
inline constexpr uint16_t kCommandResetLimitation = 323;
inline constexpr uint16_t kCommandKeepPrintTypeForLock = 326;

// → 1 when the command is the module's, else 0 (so another module may take it).
uint32_t PgLockOnCommand(SettingsContext *context, uint16_t command, void *privateBlock);
// The LIMITATION dialog's texts, check boxes, buttons and OK, and the
// status list of LIMITATION_STATUS → non-zero when handled.
intptr_t PgLockOnControl(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control, uint32_t message,
                         uintptr_t first, intptr_t second, void *privateBlock);
// Events 59-64 → 1; others 0.
uint32_t PgLockOnEvent(SettingsContext *context, uint32_t event, void *argument, void *privateBlock);

// The pieces the callbacks are made of.
// Lock set n (a stamp's settings kept in "<stamp section>Lock" of the
// per-printer ini) read into the context, stamp n selected → 1; 0 when
// the section name cannot be formed.
int PgApplyLockSet(SettingsContext *context, int n);
// Every stamp's settings written as its lock set; the current settings are
// as before afterwards.
void PgStoreLockSets(SettingsContext *context);
// Every stamp's lock set section deleted.
void PgRemoveLockSets(SettingsContext *context);
// The lock markers of the locks in force deleted from the package's preset
// files (quality false) or quality files (true); packageFile is the package
// path ending in a slot character, a dot and a three-letter extension.
// → the number of files visited; 0 for a path of another shape.
int PgRemovePackageLockMarkers(SettingsContext *context, const char16_t *packageFile, bool quality);
// Command 323: the limitation settings back from the printer's own.
void PgResetLimitationSettings(SettingsContext *context);
