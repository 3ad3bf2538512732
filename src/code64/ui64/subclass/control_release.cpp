// The release of the left button on a control: the end of a step button's
// repeat, the hand cursor back, and the clicks on pictures: a tray or
// output area of the printer pictures selects it (the tray lock may refuse),
// a picture linked to a choice or a radio group moves that on, any other
// clickable area runs the control's own click.
#include "core/dialog_ids.hpp"
#include "plat/commctrl.h"
#include "ui64/controls/control_dispatch.hpp"
#include "ui64/controls/control_kinds.hpp"
#include "core/dialogs.hpp"
#include "core/items.hpp"
#include "ui64/subclass/printer_areas.hpp"
#include "ui64/subclass/subclass_call.hpp"
#include "ui64/subclass/subclass_common.hpp"
#include "ui64/subclass/subclass_links.hpp"
#include "ui64/subclass/subclass_tables.hpp"

namespace {

// Selects the area's choice as the user would, and tells page and sheet.
void SelectArea(const SubclassCall &call, const PrinterAreaHit &hit) {
  UiSelectComboItemByData(call.context, call.page, hit.choiceId, hit.area->key);
  PostMessageW(call.pageWindow, WM_PAINT, 0, 0);
  SendMessageW(GetParent(call.pageWindow), PSM_CHANGED, reinterpret_cast<WPARAM>(call.pageWindow), 0);
}

LRESULT PrinterPictureClick(const SubclassCall &call, POINT point) {
  const PrinterAreaHit tray = UiHitPrinterArea(call.context, call.page, call.control, point, ControlId::MVX_IDC_PRESET_CHOICE_SOURCETRAY);
  if (tray.area) {
    if (UiIsTrayLockedAway(call.context, tray)) return UiCallSavedProcedure(call);
    SelectArea(call, tray);
  }
  const PrinterAreaHit output = UiHitPrinterArea(call.context, call.page, call.control, point, ControlId::MVX_IDC_BASIC_CHOICE_OUTPUTTRAY);
  if (output.area) SelectArea(call, output);
  return 0;
}

bool InsideClient(HWND window, POINT point) {
  RECT client{};
  GetClientRect(window, &client);
  return point.x >= client.left && point.x <= client.right && point.y >= client.top && point.y <= client.bottom;
}

}  // namespace

LRESULT UiSubclassRelease(const SubclassCall &call) {
  UiPageState &state = call.context->work->pages;
  PostMessageW(call.window, kStepRepeatMessage, 0, 0);
  if (state.pressedCursor && GetCursor() == state.pressedCursor) SetCursor(static_cast<HCURSOR>(state.handCursor));
  ControlDescriptor *control = call.control;
  if (control->kind == kKindSwitchList) {
    UiRunControlMessage(call.context, call.page, control, call.message, call.wParam, call.lParam);
    return UiCallSavedProcedure(call);
  }
  if (control->kind == kKindDrawnScroll && UiIsControlHiddenOrDisabled(control)) return 0;
  const bool overArea = state.savedCursor != nullptr;
  if (control->kind != kKindValuePicture && control->kind != kKindIconPicture && !overArea)
    return UiCallSavedProcedure(call);
  const POINT point{GET_X_LPARAM(call.lParam), GET_Y_LPARAM(call.lParam)};
  if (!InsideClient(call.window, point)) return UiCallSavedProcedure(call);
  if (UiIsPrinterPicture(control->id)) return PrinterPictureClick(call, point);

  ControlDescriptor *target = control;
  if (control->link != 0) {
    target = UiFindClickTarget(call.context, control->link);
    if (!target || UiIsControlHiddenOrDisabled(target)) return UiCallSavedProcedure(call);
  }
  if (overArea) {
    const ControlKind *kind = UiFindControlKind(target->kind);
    if (kind && kind->click && kind->click(call.context, call.page, target, call.message, call.wParam, call.lParam)) {
      SetFocus(target->window);
      PostMessageW(call.pageWindow, WM_PAINT, 0, 0);
      return 0;
    }
  }
  return UiCallSavedProcedure(call);
}
