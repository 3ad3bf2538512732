// Loading the toolbar UI component, the request it makes its page from and
// handing the page to the property-sheet host.
#include "ui64/services/controls/toolbar_component.hpp"

#include <cstdlib>
#include <cstring>

#include "core/driver_folder.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/lookup_types.hpp"
#include "core/model_lookups.hpp"
#include "core/persistence/plugins.hpp"
#include "core/printer_strings.hpp"
#include "plat/module.h"

namespace item = melv::item;

namespace {

constexpr uint16_t kRequestFixedWord = 17;
constexpr uint16_t kRequestVersionWord = 1;

// The toolbar state lives in the context's work area; with no context or work area every public
// function below does nothing.
ToolbarState *State(SettingsContext *context) {
  return context && context->work ? &context->work->toolbar : nullptr;
}

// The export is cast through a no-argument function type to reach F; a missing export gives null.
template <typename F>
F Bind(HMODULE module, const char *name) {
  return reinterpret_cast<F>(reinterpret_cast<void (*)(void)>(GetProcAddress(module, name)));
}

// Only the component slots are cleared; listed, pathFound and the sheet host stay, since unloading
// tests them.
void ClearComponentSlots(ToolbarState *state) {
  state->module = nullptr;
  state->getInterface = nullptr;
  state->disposeInterface = nullptr;
  state->ops = nullptr;
  state->instance = nullptr;
}

// Loads and binds the component and makes its page → the page, or null.
HPROPSHEETPAGE MakePage(SettingsContext *context, ToolbarState *state, const char16_t *path) {
  // The module is stored before any other check, so every later failure leaves it for
  // UisUnloadToolbarUi to free.
  state->module = LoadLibraryW(path);
  if (!state->module) return nullptr;
  const ModelFlagsRow *row = CfgFindModelFlagsRow(context, CfgGetDriverName(context));
  if (!row) return nullptr;
  auto get = Bind<PFN_TBUIGetInterface>(state->module, "TBUIGetInterface");
  auto dispose = Bind<PFN_TBUIDisposeInterface>(state->module, "TBUIDisposeInterface");
  if (!get || !dispose) return nullptr;
  state->getInterface = reinterpret_cast<void *>(get);
  state->disposeInterface = reinterpret_cast<void *>(dispose);
  ToolbarUiOps *ops = nullptr;
  // The interface call returns 0 on success; ops is stored only then, so unloading disposes only a
  // table the component handed out.
  if (get(TBUI_INTERFACE, &ops) != 0 || !ops) return nullptr;
  state->ops = ops;
  if (!ops->Create || !ops->CreatePage) return nullptr;
  // Create reports through instance; a null instance is failure.
  ops->Create(&state->instance);
  if (!state->instance) return nullptr;
  ToolbarUiRequest request;
  UisFillToolbarRequest(context, row, &request);
  HPROPSHEETPAGE page = nullptr;
  if (ops->CreatePage(&request, &page, state->instance) != 0) return nullptr;
  return page;
}

}  // namespace

// The host must be set before UisLoadToolbarUi; without a service a created page is destroyed and
// loading returns 0.
void UisSetSheetHost(SettingsContext *context, PFNCOMPROPSHEET service, HANDLE sheet) {
  ToolbarState *state = State(context);
  if (!state) return;
  state->sheetService = reinterpret_cast<void *>(service);
  state->sheetHandle = sheet;
}

void UisFillToolbarRequest(SettingsContext *context, const ModelFlagsRow *row, ToolbarUiRequest *request) {
  // Zeroing first leaves every field not set below at 0; cbSize lets the component check the
  // structure size.
  std::memset(request, 0, sizeof *request);
  request->cbSize = sizeof *request;
  request->pPrinterName = CfgGetPrinterName(context);
  // The permission test is inverted: kdmNoPermission 0 gives dwPermitted 1, any other value 0.
  request->dwPermitted = CfgGetItemValue(context, item::kdmNoPermission) == 0 ? 1 : 0;
  request->dwColor = CfgGetItemValue(context, item::kdmMachineTypeColor) != 0 ? 1 : 0;
  request->dwAuthentication = static_cast<DWORD>(CfgGetItemValue(context, item::kdmPrnFuncAuthenticationMode));
  // The row's 16-bit fields at byte offsets 8, 10 and 12.
  if (row) {
    for (int i = 0; i < 3; ++i) request->wModel[i] = row->word[i];
  }
  request->wSeventeen = kRequestFixedWord;
  request->wOne = kRequestVersionWord;
}

int UisLoadToolbarUi(SettingsContext *context) {
  ToolbarState *state = State(context);
  if (!state) return 0;
  // The path buffer is heap-allocated here and freed below on every path that follows.
  auto *path = static_cast<char16_t *>(std::calloc(kPathChars, sizeof(char16_t)));
  if (!path) return 0;
  // Both flags are kept in the state because unloading requires both before it touches the module.
  state->listed = PerHasTovanPlugin(context) ? 1 : 0;
  state->pathFound = PerFindTovanPluginPath(context, path) ? 1 : 0;
  int added = 0;
  if (state->listed && state->pathFound) {
    ClearComponentSlots(state);
    HPROPSHEETPAGE page = MakePage(context, state, path);
    auto service = reinterpret_cast<PFNCOMPROPSHEET>(state->sheetService);
    if (page) {
      added = service && service(state->sheetHandle, CPSFUNC_ADD_HPROPSHEETPAGE, reinterpret_cast<LPARAM>(page), 0) != 0;
      // A page the host did not take is still ours to free.
      if (!added) DestroyPropertySheetPage(page);
    }
  }
  std::free(path);
  // Any failure (no plugin, no path, no page, host refused) unloads, freeing whatever MakePage
  // bound.
  if (!added) UisUnloadToolbarUi(context);
  return added;
}

void UisUnloadToolbarUi(SettingsContext *context) {
  ToolbarState *state = State(context);
  if (!state || !state->listed || !state->pathFound || !state->module) return;
  // Teardown order matters: the instance is destroyed through ops and ops disposed before
  // FreeLibrary, since those functions live in the module.
  if (state->instance && state->ops && state->ops->Destroy) state->ops->Destroy(state->instance);
  state->instance = nullptr;
  auto dispose = reinterpret_cast<PFN_TBUIDisposeInterface>(state->disposeInterface);
  if (state->ops && dispose) dispose(state->ops);
  state->ops = nullptr;
  FreeLibrary(state->module);
  ClearComponentSlots(state);
}
