// WM_COMMAND of a page: the preset-save buttons, the sheet's OK pressed
// again after a save, help, the end commands and the commands of the
// page's controls (on the preset page a preset choice keeps the source,
// media, output tray and colour chosen on the page).
#include "core/dialog_ids.hpp"
#include "core/items.hpp"
#include "core/model_names.hpp"
#include "plat/commctrl.h"
#include "ui64/page/page_internal.hpp"
#include "ui64/page/page_messages.hpp"
#include "ui64/page/page_neighbours.hpp"
#include "ui64/page/page_procedures.hpp"
#include "ui64/services/controls/ui_names.hpp"
#include "ui64/services/settings/ui_presets.hpp"

namespace item = melv::item;

int UiSelectedPresetSlot(SettingsContext *context) {
  const uint32_t option = CfgGetItemOption(context, item::kdmPresetNo);
  const int slot = static_cast<int>(option) - static_cast<int>(kPresetOptionFirst);
  return slot >= 0 && slot < kPresetSlots ? slot : -1;
}

namespace {

constexpr uint16_t kIdHelp = 9;

// A preset chosen on the preset page loads the preset's settings but keeps
// what the page's paper source, media, output tray and colour say.
void LoadPresetKeepingPaper(const UiPageCall &call) {
  if (call.page->id != PageId::MVX_IDD_PRESET || !UiFindPageControl(call.page, ControlId::MVX_IDC_PRESET_ICONLIST)) return;
  const int slot = UiSelectedPresetSlot(call.context);
  if (slot < 0) return;
  constexpr uint16_t kept[] = {item::dmDefaultSource, item::kdmMediaType, item::kdmOutputTrayID, item::dmColor};
  uint32_t options[4] = {};
  for (int i = 0; i < 4; ++i) options[i] = CfgGetItemOption(call.context, kept[i]);
  UisLoadPresetSlot(call.context, slot);
  for (int i = 0; i < 4; ++i) CfgSetItemOption(call.context, kept[i], options[i]);
  ControlDescriptor *list = UiFindPageControl(call.page, ControlId::MVX_IDC_PRESET_ICONLIST);
  UiRunNodeAction(call.context, call.page, list->node, list->command);
}

INT_PTR RunControlCommand(const UiPageCall &call, WPARAM wParam, LPARAM lParam) {
  if (!call.page) return FALSE;
  for (int16_t n = 0; n < call.page->controlCount; ++n) {
    ControlDescriptor *control = &call.page->controls[n];
    if (!control->window || !UiRouteControlCommand(call.context, call.page, control, wParam, lParam)) continue;
    // A notification the refresh caused by showing a value is nothing the
    // user did (a full refresh marks every item changed meanwhile).
    if (call.context->work->pages.refreshInProgress) return TRUE;
    LoadPresetKeepingPaper(call);
    if (UiAnyItemChanged(call.context))
      SendMessageW(GetParent(call.window), PSM_CHANGED, reinterpret_cast<WPARAM>(call.window), 0);
    UiRefreshCallPage(call, 0);
    return TRUE;
  }
  return FALSE;
}

}  // namespace

INT_PTR UiRunPageCommand(const UiPageCall &call, WPARAM wParam, LPARAM lParam) {
  UiHideHint(call.context, call.window);
  const uint16_t received = LOWORD(wParam);
  uint16_t command = received;
  const ControlDescriptor *control = UiFindPageControl(call.page, static_cast<ControlId>(received));
  if (control && (control->flags & kUiControlActsAsSaveAsNew)) command = kUiSaveAsNewPreset;
  switch (command) {
    case kUiSaveAsNewPreset:
      CfgRequestUpdate(call.context, kUiSaveAsNewUnderWay);
      return UiRunPresetSave(call, command, received);
    case kUiOverwritePreset: return UiRunPresetSave(call, command, received);
    case kUiPressSheetOk:
      PostMessageW(GetParent(call.window), PSM_PRESSBUTTON, PSBTN_OK, 0);
      return FALSE;
    case kIdHelp:
      if (call.page)
        WinHelpW(call.window, UisGetHelpFilePath(call.context), HELP_CONTEXT,
                 static_cast<ULONG_PTR>(call.page->helpContext));
      return FALSE;
    case IDOK:
    case IDCANCEL:
    case IDYES:
    case IDNO:
    case IDCLOSE: return UiRunPageEndLogic(call, command);
    default: return RunControlCommand(call, wParam, lParam);
  }
}
