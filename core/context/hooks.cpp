// The CoreHooks table and the exported-interface services that go through
// it.
#include "core/hooks.hpp"

#include "core/command_tables.hpp"
#include "core/description/computed_items.hpp"
#include "core/description/description_cache.hpp"
#include "core/description/node_queries.hpp"
#include "core/description/paper_lists.hpp"
#include "core/resolution_limit.hpp"
#include "core/devmode.hpp"
#include "core/feature_module_table.hpp"
#include "core/model_lookups.hpp"
#include "core/persistence/device_options.hpp"
#include "core/persistence/item_persistence.hpp"
#include "core/persistence/settings_files.hpp"
#include "core/post_format.hpp"
#include "core/settings_context.hpp"

namespace {

// Default for showSettingsFileMessage. The message is dropped, so a library that installs no hook
// of its own shows nothing to the user.
void IgnoreSettingsFileMessage(SettingsContext *, uint32_t, const char16_t *) {}
// Default for applyCompactJobRequest. It leaves the buffer untouched and reports success with 1,
// so callers carry on as if the request were applied.
int NoCompactJobRequest(SettingsContext *, uint8_t *) { return 1; }
// Default for readPromptJobControl: nothing is read, and the context is left as it was.
void NoPromptJobControl(SettingsContext *) {}

// The fallback for every slot named here. Each entry points at a function, so a slot that a
// library leaves null still resolves to one of these after CfgSetHooks.
constexpr CoreHooks kDefaultHooks = {
    .getCommandAllowedValues = ExcGetCommandAllowedValues,
    .getFeatureModules = RulGetFeatureModules,
    .grAllocDevmodeBuffer = CfgCreateSettingsBuffer,
    .grRefreshPrinterSettings = PerRefreshPrinterSettings,
    .loadDescription = RulLoadCompiledDescription,
    .computeItemValue = RulComputeItemValue,
    .judgeHookValue = RulJudgeHookValue,
    .importSettings = PerImportSettings,
    .exportSettings = PerExportSettings,
    .getModelKeyList = CfgGetModelKeyList,
    .showSettingsFileMessage = IgnoreSettingsFileMessage,
    .applyCompactJobRequest = NoCompactJobRequest,
    .readPromptJobControl = NoPromptJobControl,
    .saveQueryState = PerSaveQueryState,
    .restoreQueryState = PerRestoreQueryState,
    .uiResDllName = RulGetUiResDllName,
    .isEffectiveLandscape = RulIsEffectiveLandscape,
    .postFormatString = CfgPostFormatString,
    .checkResolutionOver = RulCheckResolutionOver,
};

// Set when a library attaches (one thread) and by tests; read on every
// call. Constant-initialised, so loading a library runs no code for it.
constinit CoreHooks g_hooks = kDefaultHooks;

}  // namespace

// Returns a reference to the live table, not a snapshot, so a later CfgSetHooks changes what a
// held reference sees.
const CoreHooks &CfgGetHooks() { return g_hooks; }

// Rebuilds the table from the defaults, then copies each non-null slot of `hooks`. For example,
// the table from GrSettingsHooks sets only grAllocDevmodeBuffer and grRefreshPrinterSettings, so
// the other seventeen slots copied here keep their defaults.
void CfgSetHooks(const CoreHooks *hooks) {
  // Resetting first means slots from an earlier call do not survive. A null argument therefore
  // restores every default.
  g_hooks = kDefaultHooks;
  if (!hooks) return;
  if (hooks->getCommandAllowedValues) g_hooks.getCommandAllowedValues = hooks->getCommandAllowedValues;
  if (hooks->getFeatureModules) g_hooks.getFeatureModules = hooks->getFeatureModules;
  if (hooks->grAllocDevmodeBuffer) g_hooks.grAllocDevmodeBuffer = hooks->grAllocDevmodeBuffer;
  if (hooks->grRefreshPrinterSettings) g_hooks.grRefreshPrinterSettings = hooks->grRefreshPrinterSettings;
  if (hooks->loadDescription) g_hooks.loadDescription = hooks->loadDescription;
  if (hooks->computeItemValue) g_hooks.computeItemValue = hooks->computeItemValue;
  if (hooks->judgeHookValue) g_hooks.judgeHookValue = hooks->judgeHookValue;
  if (hooks->importSettings) g_hooks.importSettings = hooks->importSettings;
  if (hooks->exportSettings) g_hooks.exportSettings = hooks->exportSettings;
  if (hooks->getModelKeyList) g_hooks.getModelKeyList = hooks->getModelKeyList;
  if (hooks->showSettingsFileMessage) g_hooks.showSettingsFileMessage = hooks->showSettingsFileMessage;
  if (hooks->applyCompactJobRequest) g_hooks.applyCompactJobRequest = hooks->applyCompactJobRequest;
  if (hooks->readPromptJobControl) g_hooks.readPromptJobControl = hooks->readPromptJobControl;
  if (hooks->saveQueryState) g_hooks.saveQueryState = hooks->saveQueryState;
  if (hooks->restoreQueryState) g_hooks.restoreQueryState = hooks->restoreQueryState;
  if (hooks->uiResDllName) g_hooks.uiResDllName = hooks->uiResDllName;
  if (hooks->isEffectiveLandscape) g_hooks.isEffectiveLandscape = hooks->isEffectiveLandscape;
  if (hooks->postFormatString) g_hooks.postFormatString = hooks->postFormatString;
  if (hooks->checkResolutionOver) g_hooks.checkResolutionOver = hooks->checkResolutionOver;
}

// Forwards to whichever getCommandAllowedValues is installed; the arguments and the result pass
// through unchanged.
int ApiGetCommandAllowedValues(SettingsContext *context, uint16_t id, uint32_t capacity, uint32_t *values,
                               uint32_t *count, int leaveOutOff) {
  // No null check is needed: the default table fills this slot, and CfgSetHooks only copies
  // non-null pointers over it.
  return g_hooks.getCommandAllowedValues(context, id, capacity, values, count, leaveOutOff);
}
