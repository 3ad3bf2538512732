// CoreHooks: the one table through which the settings library reaches
// functions that live in a deliverable (melvgr's buffer construction,
// melvui's set-up steps), answers tests must control (command values of
// the exported interfaces, computed-item providers, feature modules), and
// the few functions of a higher floor of the library that a lower one
// calls (core/README.md). Each slot has a default with the least behaviour
// its callers rely on; a library sets its slots when it attaches, a test
// sets them for its case and resets them after. One slot per seam: a new
// seam adds its slot here, and every caller goes through it.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"

struct FeatureModule;

struct CoreHooks {
  // The 32-bit values the settings command of an item currently offers;
  // leaveOutOff drops the command's off entry.
  // values null or capacity below the count: 1 with the count; values
  // copied: 0 with the count; no command or nothing offered: 0 with count 0;
  // memory failure: -1. Default: the walk of the command tables
  // (ExcGetCommandAllowedValues, core/command_tables.hpp).
  int (*getCommandAllowedValues)(SettingsContext *context, uint16_t id, uint32_t capacity, uint32_t *values,
                                 uint32_t *count, int leaveOutOff);
  // The feature-module table in its fixed order, with its count. Default:
  // the settings engine's ten modules (RulGetFeatureModules); melvui sets
  // its own table (UiGetFeatureModules).
  const FeatureModule *(*getFeatureModules)(int *count);
  // melvgr's settings-buffer construction (GrAllocDevmodeBuffer): a new
  // buffer for the open kind, or null. Default: CfgCreateSettingsBuffer.
  uint8_t *(*grAllocDevmodeBuffer)(SettingsContext *context, int openKind);
  // melvgr's stored-settings step (GrRefreshPrinterSettings) → 1. Default:
  // PerRefreshPrinterSettings.
  int (*grRefreshPrinterSettings)(SettingsContext *context);
  // The compiled description of a context being opened (shared, owned by
  // the process list), or null. Default: RulLoadCompiledDescription; tests
  // that need no description give an empty one.
  CompiledDescription *(*loadDescription)(SettingsContext *context);
  // The value a computed item (723-914) enters a condition with, asked at
  // every evaluation. Default: RulComputeItemValue (the rules of 730-885,
  // every other id 0), which every library keeps; tests give their own.
  uint32_t (*computeItemValue)(SettingsContext *context, uint16_t id);
  // The value of a feature module's judge-hook item (1260-1419), likewise.
  // Default: RulJudgeHookValue (the colour-matching and common-page
  // groups); melvui sets its own (PgJudgeHookValue).
  uint32_t (*judgeHookValue)(SettingsContext *context, uint16_t id);
  // The settings-file import and export of the user lists (printer, file,
  // transfer flags, context) → the transfer's result. Defaults:
  // PerImportSettings and PerExportSettings.
  int (*importSettings)(HANDLE printer, const char16_t *path, uint32_t flags, SettingsContext *context);
  int (*exportSettings)(HANDLE printer, const char16_t *path, uint32_t flags, SettingsContext *context);
  // The model key list CfgIsInModelKeyList searches (two runs of paper keys
  // split by kModelKeySeparator, ended by 0). Default: CfgGetModelKeyList,
  // which is empty for this model; tests give keys to reach the paths of
  // the papers a model lists.
  const uint32_t *(*getModelKeyList)();
  // What the user is told when the UI's settings-file transfer refuses a
  // file (the message's string id, the file's path). Default: nothing, as
  // no other library has a user to tell; melvui shows its warning box.
  void (*showSettingsFileMessage)(SettingsContext *context, uint32_t textId, const char16_t *path);
  // melvui's steps inside the device-mode merge, taken only in its build
  // (CoreVariant::Ui): the compact job request another program placed in
  // the working copy (its result is not tested), and the job-control values
  // read when the caller asked for a prompt. Defaults: nothing.
  int (*applyCompactJobRequest)(SettingsContext *context, uint8_t *workingCopy);
  void (*readPromptJobControl)(SettingsContext *context);
  // Around a device-option query that has a caller state (the fetch with
  // flag 1, as module event 17 runs it): what the save hook answers goes to
  // the restore hook after the query. Defaults: PerSaveQueryState (null)
  // and PerRestoreQueryState (nothing); melvui shows its wait window over
  // the caller's dialog and takes it down.
  void *(*saveQueryState)(SettingsContext *context, void *state);
  void (*restoreQueryState)(SettingsContext *context, void *saved);

  // Calls from a floor of the library up to a higher one: the caller
  // reaches the callee through its slot and includes nothing above its own
  // floor. Each default is the callee; no library sets them.
  // The UI resource library's file name the description gives (null
  // without one), for the driver folder's resource path. Default:
  // RulGetUiResDllName.
  const char16_t *(*uiResDllName)(SettingsContext *context);
  // 1 when the printed paper lies landscape, which picks the landscape
  // option list of the punch and staple items in the item store. Default:
  // RulIsEffectiveLandscape.
  int (*isEffectiveLandscape)(SettingsContext *context);
  // The completion of a string the string loader loaded with postFormat
  // (reads the user lists and the custom-size module). Default:
  // CfgPostFormatString.
  void (*postFormatString)(SettingsContext *context, uint32_t id, char16_t *buffer, int capacity);
  // The print quality a condition's computed item 835 finds the settings
  // must be lowered to (0: none); it brings the resolution and paper items
  // up to date with the device mode on the way. Default:
  // RulCheckResolutionOver.
  uint16_t (*checkResolutionOver)(SettingsContext *context, int flag);
};

// The library's hooks; the defaults until CfgSetHooks.
const CoreHooks &CfgGetHooks();
// Replaces every slot (a null slot takes its default); null restores the
// defaults.
void CfgSetHooks(const CoreHooks *hooks);

// Exported-interface services the settings library calls.
int ApiGetCommandAllowedValues(SettingsContext *context, uint16_t id, uint32_t capacity, uint32_t *values,
                               uint32_t *count, int leaveOutOff = 0);
