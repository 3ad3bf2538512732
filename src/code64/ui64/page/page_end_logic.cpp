// The end commands of a sub-dialog (IDOK, IDCANCEL, IDYES, IDNO, IDCLOSE):
// the acting control committed first, then per dialog its own end steps
// (custom sizes, printer options, the maintenance dialog's duplicate
// names, the stamp-image and overlay file checks), then EndDialog.
#include <string>

#include "core/dialog_ids.hpp"
#include "core/items.hpp"
#include "core/model_names.hpp"
#include "core/printer_data.hpp"
#include "core/string_resources.hpp"
#include "core/user_lists.hpp"
#include "plat/controls.h"
#include "plat/handles.h"
#include "ui64/page/page_internal.hpp"
#include "ui64/page/page_messages.hpp"
#include "ui64/dialogs/file_names.hpp"
#include "ui64/page/page_neighbours.hpp"
#include "ui64/features/presets/preset_list.hpp"
#include "ui64/hooks/ui_hooks.hpp"
#include "ui64/resources/page_runtime.hpp"
#include "ui64/services/controls/control_services.hpp"
#include "ui64/services/settings/ui_presets.hpp"

namespace item = melv::item;

namespace {

constexpr uint16_t kFileNotUsable = 10043;

// The text of the item bound to a page control, into the scratch text.
const char16_t *ControlText(const UiPageCall &call, uint16_t controlId) {
  char16_t *text = call.context->work->sheet.scratchText;
  text[0] = 0;
  ControlDescriptor *control = UiFindPageControl(call.page, static_cast<ControlId>(controlId));
  if (control && control->item) CfgReadItemText(call.context, control->item, text);
  return text;
}

bool IsBitmapFile(const char16_t *path) {
  HANDLE file = INVALID_HANDLE_VALUE;
  if (!CfgOpenBitmapFile(path, &file)) return false;
  CloseHandle(file);
  return true;
}

// A name of at least four characters whose last four match the dialog's
// filter, of a file that exists.
bool IsOverlayFile(const UiPageCall &call, const char16_t *path) {
  const size_t length = std::char_traits<char16_t>::length(path);
  return length >= 4 && UiFileExists(path) && UiMatchFileExtension(call.page, path + length - 4);
}

// The maintenance dialog: a name that another slot already carries loads
// that slot and keeps the dialog open → true.
// The name entered belongs to the entry selected in the dialog's list,
// which is not the preset in force until the dialog closes.
bool TakeDuplicatePresetName(const UiPageCall &call) {
  // The icon list shows the slot through its item at the full refresh.
  ControlDescriptor *list = UiFindPageControl(call.page, ControlId::MVX_IDC_MAINTENANCE_ICONLIST);
  const int64_t selected =
      list && list->item ? static_cast<int64_t>(CfgReadItemOption(call.context, list->item)) - kPresetOptionFirst : -1;
  if (selected < 0 || selected >= kPresetSlots) return false;
  const int slot = PgNotifyDuplicatePresetName(call.context, call.window, static_cast<int>(selected));
  if (slot < 0) return false;
  if (HWND edit = GetDlgItem(call.window, kUiMaintenancePresetName)) {
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 0, -1);
  }
  UisLoadPresetSlot(call.context, slot);
  if (list && list->item) {
    CfgWriteItemOption(call.context, list->item, kPresetOptionFirst + static_cast<uint32_t>(slot));
    UiCommitControlValue(call.context, call.page, list, 0, 0);
  }
  UiRefreshCallPage(call, 1);
  return true;
}

void RunNodeAction(const UiPageCall &call, ControlDescriptor *control) {
  if (control) UiRunNodeAction(call.context, call.page, control->node, control->command);
}

// The dialog's own end steps → false when the dialog stays open (answer in
// *result).
bool RunPageEndSteps(const UiPageCall &call, ControlDescriptor *acting, uint16_t command, INT_PTR *result) {
  SheetState &sheet = call.context->work->sheet;
  switch (call.page->id) {
    case PageId::MVX_IDD_DIALOG_FREESIZE_INPUT:
      if (command == IDOK) RunNodeAction(call, acting);
      return true;
    case PageId::MVX_IDD_DIALOG_FREESIZE:
      if (command == IDOK) {
        RunNodeAction(call, acting);
        UisSaveFreeSizeTable(call.context);
        UiExecuteCommand(call.context, 1, 0);
        UiRefreshPaperSizeControls(call.context);
      } else {
        CfgClearPendingUpdates(call.context, kUiFreeSizeTableLoaded);
        UisReloadFreeSizeSlots(call.context);
      }
      return true;
    case PageId::MVX_IDD_DIALOG_OPTION:
      if (command == IDOK || CfgGetItemValue(call.context, item::kdmBiDirect) == 1) {
        sheet.applied = 1;
        UiRefreshSourceTrayControls(call.context);
        UiRefreshOutputTrayControls(call.context);
      }
      return true;
    case PageId::MVX_IDD_MAINTENANCE:
      if (command == IDCLOSE) {
        HWND close = GetDlgItem(call.window, IDCLOSE);
        SetFocus(close);
        if (GetFocus() != close) {
          *result = TRUE;
          return false;
        }
      }
      if (TakeDuplicatePresetName(call)) {
        sheet.applied = 0;
        *result = FALSE;
        return false;
      }
      return true;
    case PageId::MVX_IDD_DIALOG_STAMP_IMAGE:
    case PageId::MVX_IDD_DIALOG_OVERLAY: {
      if (command != IDOK) return true;
      const bool stamp = call.page->id == PageId::MVX_IDD_DIALOG_STAMP_IMAGE;
      const char16_t *path = ControlText(call, stamp ? kUiStampImageFile : kUiOverlayFile);
      if (stamp ? IsBitmapFile(path) : IsOverlayFile(call, path)) return true;
      UiShowPageMessage(call.context, call.window, kFileNotUsable, MB_ICONWARNING);
      sheet.applied = 0;
      *result = FALSE;
      return false;
    }
    default: {
      uint64_t argument[3] = {reinterpret_cast<uintptr_t>(call.page), reinterpret_cast<uintptr_t>(acting), command};
      UisBroadcastModuleEvent(call.context, kEventSubDialogEnded, argument);
      return true;
    }
  }
}

}  // namespace

INT_PTR UiRunPageEndLogic(const UiPageCall &call, uint16_t command) {
  // Without its page record (unbound by an earlier end) the dialog still
  // closes.
  if (!call.page) {
    EndDialog(call.window, command);
    return TRUE;
  }
  uint16_t actingId = command;
  if (call.page->id == PageId::MVX_IDD_DIALOG_OPTION && CfgGetItemValue(call.context, item::kdmBiDirect) == 1) actingId = IDOK;
  ControlDescriptor *acting = UiFindPageControl(call.page, static_cast<ControlId>(actingId));
  if (command == IDOK) {
    SetFocus(GetDlgItem(call.window, IDOK));
    MSG waiting{};
    if (PeekMessageW(&waiting, call.window, kUiShowDeferredConstraint, kUiShowDeferredConstraint, PM_NOREMOVE))
      return FALSE;
  }
  if (acting && UiCommitControlValue(call.context, call.page, acting, 0, 0)) {
    UiRefreshCallPage(call, 0);
    return FALSE;
  }
  call.context->work->sheet.applied = command == IDCANCEL || command == IDNO ? 0 : 1;
  INT_PTR result = FALSE;
  if (!RunPageEndSteps(call, acting, command, &result)) return result;
  UiSetPageWindow(call.page, nullptr);
  for (int16_t n = 0; n < call.page->controlCount; ++n) call.page->controls[n].window = nullptr;
  if (UiIsFileDialogPage(call.page)) return FALSE;
  EndDialog(call.window, command);
  return TRUE;
}
