// melvui's process attach and detach and its process-wide module handle.
#include <atomic>

#include "core/build_variant.hpp"
#include "core/context.hpp"
#include "core/hooks.hpp"
#include "ui64/entry/module_table.hpp"
#include "ui64/entry/ui_entry.hpp"
#include "ui64/features/quality/colour_profile_header.hpp"
#include "ui64/hooks/ui_hooks.hpp"
#include "ui64/services/settings/settings_transfer.hpp"

namespace {
std::atomic<HINSTANCE> gModuleInstance{nullptr};
}  // namespace

HINSTANCE UiGetModuleInstance() { return gModuleInstance.load(); }

void UiSetModuleInstance(HINSTANCE instance) { gModuleInstance.store(instance); }

// The settings library learns which library it serves and reaches melvui's
// steps and module table through its hooks; its refused settings files are
// shown to the user.
BOOL UiDllMain(HINSTANCE instance, DWORD reason, void *) {
  if (reason == DLL_PROCESS_ATTACH) {
    UiSetModuleInstance(instance);
    CfgSetBuildVariant(CoreVariant::Ui);
    CoreHooks hooks = UiCoreHooks();
    hooks.getFeatureModules = UiGetFeatureModules;
    hooks.judgeHookValue = PgJudgeHookValue;
    CfgSetHooks(&hooks);
    const UiHooks uiHooks = UiLibraryHooks();
    UiSetHooks(&uiHooks);
    CfgLibraryAttach();
  } else if (reason == DLL_PROCESS_DETACH) {
    CfgLibraryDetach();
  }
  return TRUE;
}
