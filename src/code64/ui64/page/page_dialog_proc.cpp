// UiPageDialogProc: the steps every message takes first (the measure
// request without a context, the context binding, the last command, the
// rule-dialog guard, the hooks), then the message table and the routing
// to the page's controls.
#include "core/dialogs.hpp"
#include "core/feature_modules.hpp"
#include "core/model_names.hpp"
#include "core/printer_strings.hpp"
#include "core/system_services.hpp"
#include "plat/controls.h"
#include "ui64/page/page_internal.hpp"
#include "ui64/page/page_messages.hpp"
#include "ui64/page/page_neighbours.hpp"
#include "ui64/page/page_procedures.hpp"
#include "ui64/refresh/page_refresh.hpp"
#include "ui64/resources/page_runtime.hpp"
#include "ui64/services/controls/control_services.hpp"

SettingsContext *UiContextOfPage(HWND window) {
  // Returns the value BindPage stored at WM_INITDIALOG. Before that, or when null was bound, it is
  // null.
  return reinterpret_cast<SettingsContext *>(GetWindowLongPtrW(window, DWLP_USER));
}

ControlDescriptor *UiFindPageControl(PageDescriptor *page, ControlId id) {
  // A null page gives null without any lookup.
  return page ? CfgFindControlById(nullptr, page, id) : nullptr;
}

// `full` is passed unchanged. Callers here use 0, and the end logic uses 1.
void UiRefreshCallPage(const UiPageCall &call, int full) { UiRefreshPage(call.context, call.page, full); }

namespace {

// Owner-drawn controls are measured while their page is created, before
// a context is bound: the hooks and the modules see the request without
// one, then the owner-draw size table answers.
INT_PTR MeasureItem(WPARAM wParam, LPARAM lParam) {
  // Order: the hooks first, then the modules, then the owner-draw size table, all without a
  // context. The -1 answer is a sentinel that UiPageDialogProc tests for.
  if (UisDispatchControlEvent(nullptr, nullptr, nullptr, WM_MEASUREITEM, wParam, lParam)) return TRUE;
  if (UisOfferUnboundMeasure(wParam, lParam)) return TRUE;
  auto *measure = reinterpret_cast<MEASUREITEMSTRUCT *>(lParam);
  const MeasureEntry *entry = measure ? UiFindMeasureEntry(static_cast<uint16_t>(measure->CtlID)) : nullptr;
  if (!entry) return -1;  // not answered: the message goes on
  // Only positive sizes overwrite the request. For example, an entry with width 0 and height 20
  // sets just itemHeight to 20.
  if (entry->width > 0) measure->itemWidth = entry->width;
  if (entry->height > 0) measure->itemHeight = entry->height;
  return TRUE;
}

void BindPage(UiPageCall &call, LPARAM lParam) {
  // lParam is stored even when null, so every later message reads a null context and takes the
  // early exit in UiPageDialogProc.
  SetWindowLongPtrW(call.window, DWLP_USER, lParam);
  call.context = reinterpret_cast<SettingsContext *>(lParam);
  if (!call.context || !call.context->work) return;
  call.page = CfgFindPage(call.context, static_cast<PageId>(call.context->pageId));
  if (!call.page) return;
  UiSetPageWindow(call.page, call.window);
  UiPageState &state = call.context->work->pages;
  // firstPageId is set once, by the first page bound while it is still 0.
  if (state.firstPageId == 0) state.firstPageId = call.page->id;
  UiInitPages(call.context, nullptr);
}

// Sets the dialogInitialising flag and disables the window before the controls are attached. From
// Vista on, the caption's context-help button is removed.
void InitialisePage(const UiPageCall &call) {
  SettingsContext *context = call.context;
  context->work->pages.dialogInitialising = 1;
  EnableWindow(call.window, FALSE);
  if (CfgIsVistaOrLater())
    SetWindowLongPtrW(call.window, GWL_EXSTYLE, GetWindowLongPtrW(call.window, GWL_EXSTYLE) & ~WS_EX_CONTEXTHELP);
  char16_t *text = context->work->sheet.scratchText;
  // An empty or unreadable caption is replaced by the printer name.
  if (GetWindowTextW(call.window, text, kSheetScratchChars) == 0 || text[0] == 0)
    SetWindowTextW(call.window, CfgGetPrinterName(context));
  UiInitPages(context, nullptr);
  UisResetChildProcsForCorel(context, call.window);
  for (int16_t n = 0; n < call.page->controlCount; ++n) {
    ControlDescriptor &control = call.page->controls[n];
    // Each control gets its window by id, and its saved window procedure is cleared before
    // UiAttachControl.
    control.window = GetDlgItem(call.window, control.id);
    control.savedWindowProc = 0;
    UiAttachControl(context, call.page, &control);
  }
  // Posted rather than sent, so the layout runs only after WM_INITDIALOG has returned.
  PostMessageW(call.window, kUiLayoutPage, 0, 0);
}

// Expects screen coordinates. WM_CONTEXTMENU already supplies them, while mouse messages are
// converted by ClientPointToScreen.
ControlDescriptor *ControlAtScreenPoint(const UiPageCall &call, POINT point) {
  return UiFindControlAtPoint(call.page, point.x, point.y);
}

POINT ClientPointToScreen(HWND window, LPARAM lParam) {
  POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  ClientToScreen(window, &point);
  return point;
}

INT_PTR Paint(const UiPageCall &call) {
  // A pending item change refreshes the page before BeginPaint and returns. Otherwise the page is
  // refreshed only when the update rectangle is non-empty.
  if (UiAnyItemChanged(call.context)) {
    UiRefreshCallPage(call, 0);
    return FALSE;
  }
  PAINTSTRUCT paint{};
  BeginPaint(call.window, &paint);
  if (paint.rcPaint.left < paint.rcPaint.right && paint.rcPaint.top < paint.rcPaint.bottom)
    UiRefreshCallPage(call, 0);
  EndPaint(call.window, &paint);
  return FALSE;
}

INT_PTR ContextMenu(const UiPageCall &call, WPARAM wParam, LPARAM lParam) {
  UiHideHint(call.context, call.window);
  HWND target = reinterpret_cast<HWND>(wParam);
  // wParam is the window clicked. For a child window, that window's help is shown. For the page
  // itself, the control under the point is used, except one flagged for the hidden function.
  if (target != call.window) {
    UiShowContextHelp(call.window, target, WM_CONTEXTMENU);
    return TRUE;
  }
  POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  ControlDescriptor *control = call.page ? ControlAtScreenPoint(call, point) : nullptr;
  if (control && !(control->flags & kUiControlHiddenFunction))
    UiShowContextHelp(call.window, control->window, WM_CONTEXTMENU);
  return TRUE;
}

INT_PTR HiddenFunction(const UiPageCall &call, WPARAM wParam, LPARAM lParam) {
  // Acts only on a right double-click with both Ctrl and Shift held; Ctrl alone does nothing. The
  // page and control pointers are broadcast to the modules. The result is always FALSE.
  if (!call.page || (wParam & (MK_CONTROL | MK_SHIFT)) != (MK_CONTROL | MK_SHIFT)) return FALSE;
  ControlDescriptor *control = ControlAtScreenPoint(call, ClientPointToScreen(call.window, lParam));
  if (control && (control->flags & kUiControlHiddenFunction)) {
    uint64_t argument[2] = {reinterpret_cast<uintptr_t>(call.page), reinterpret_cast<uintptr_t>(control)};
    UisBroadcastModuleEvent(call.context, kEventHiddenFunction, argument);
  }
  return FALSE;
}

ControlDescriptor *ControlOfWindow(PageDescriptor *page, HWND window) {
  // A null window, such as when nothing has the capture, finds nothing.
  for (int16_t n = 0; window && page && n < page->controlCount; ++n)
    if (page->controls[n].window == window) return &page->controls[n];
  return nullptr;
}

INT_PTR Mouse(const UiPageCall &call, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!call.page) return FALSE;
  // The control holding the capture comes first, so a drag that leaves it still reaches it.
  // Otherwise the control under the pointer is used.
  ControlDescriptor *control = ControlOfWindow(call.page, GetCapture());
  if (!control) control = ControlAtScreenPoint(call, ClientPointToScreen(call.window, lParam));
  if (control) {
    if (UiRouteControlMessage(call.context, call.page, control, message, wParam, lParam)) return FALSE;
    if (control->id == call.context->work->pages.hintControlId) return FALSE;
  }
  // On mouse move the hint is hidden unless a control handled the message or the pointer is over
  // the hint's own control.
  if (message == WM_MOUSEMOVE) UiHideHint(call.context, call.window);
  return FALSE;
}

INT_PTR DeferredConstraint(const UiPageCall &call, WPARAM wParam, LPARAM lParam) {
  // wParam's low word is the control id and lParam is the alert entry. Focus then moves to the
  // control, through its window or, failing that, its dialog item.
  ControlDescriptor *control = UiFindPageControl(call.page, static_cast<ControlId>(LOWORD(wParam)));
  if (!control || !lParam) return FALSE;
  UiShowConstraintMessage(call.context, reinterpret_cast<const AlertEntry *>(lParam), call.window);
  SetFocus(control->window ? control->window : GetDlgItem(call.window, control->id));
  return FALSE;
}

}  // namespace

INT_PTR UiRoutePageMessage(const UiPageCall &call, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!call.page) return FALSE;
  const bool measure = message == WM_MEASUREITEM;
  const bool byId = measure || message == WM_DRAWITEM;
  // The first control that handles the message wins. WM_MEASUREITEM also reaches controls without
  // a window. WM_MEASUREITEM and WM_DRAWITEM go only to the control whose id is wParam's low word.
  for (int16_t n = 0; n < call.page->controlCount; ++n) {
    ControlDescriptor *control = &call.page->controls[n];
    if (!control->window && !measure) continue;
    if (byId && control->id != LOWORD(wParam)) continue;
    if (!UiRouteControlMessage(call.context, call.page, control, message, wParam, lParam)) continue;
    // For these colour messages, the dialog result is the value left in DWLP_MSGRESULT.
    if (message == WM_CTLCOLORLISTBOX || message == WM_CTLCOLORSCROLLBAR)
      return static_cast<INT_PTR>(GetWindowLongPtrW(call.window, DWLP_MSGRESULT));
    return TRUE;
  }
  return FALSE;
}

INT_PTR CALLBACK UiPageDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  UiPageCall call{window, nullptr, nullptr};
  if (message == WM_INITDIALOG) {
    BindPage(call, lParam);
  } else {
    call.context = UiContextOfPage(window);
    // The measure request is tried before the page lookup. Any answer other than -1 ends the
    // message.
    if (message == WM_MEASUREITEM) {
      const INT_PTR answer = MeasureItem(wParam, lParam);
      if (answer != -1) return answer;
    }
    call.page = UisFindPageByWindow(call.context, window);
  }
  // Without a bound context, WM_INITDIALOG answers TRUE and every other message FALSE.
  if (!call.context || !call.context->work) return message == WM_INITDIALOG ? TRUE : FALSE;
  UiPageState &state = call.context->work->pages;
  // The command id is recorded before the end-command check, the hooks or any handler run.
  if (message == WM_COMMAND) state.lastCommandId = LOWORD(wParam);
  UiIsDialogEndCommand(call.context, message, wParam, lParam, 0);
  // A message handled by a hook refreshes the page. WM_PAINT then answers FALSE and every other
  // message TRUE.
  if (UisDispatchControlEvent(call.context, call.page, nullptr, message, wParam, lParam)) {
    UiRefreshCallPage(call, 0);
    return message == WM_PAINT ? FALSE : TRUE;
  }
  switch (message) {
    case WM_INITDIALOG:
      if (call.page) InitialisePage(call);
      return TRUE;
    case WM_PAINT: return call.page ? Paint(call) : FALSE;
    case WM_ERASEBKGND:
      UiHideHint(call.context, call.window);
      if (call.page) UiRefreshCallPage(call, 0);
      return FALSE;
    case WM_NCPAINT:
    case WM_LBUTTONDBLCLK: return FALSE;
    case WM_CONTEXTMENU: return ContextMenu(call, wParam, lParam);
    case WM_HELP: {
      UiHideHint(call.context, call.window);
      const auto *help = reinterpret_cast<const HELPINFO *>(lParam);
      if (help) UiShowContextHelp(window, reinterpret_cast<HWND>(help->hItemHandle), WM_HELP);
      return TRUE;
    }
    case WM_RBUTTONDBLCLK: return HiddenFunction(call, wParam, lParam);
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: return Mouse(call, message, wParam, lParam);
    // While a hint timer is running, timers go to the hint. Otherwise they are routed to the
    // controls.
    case WM_TIMER: return state.hintTimer ? UiRunHintTimer(call) : UiRoutePageMessage(call, message, wParam, lParam);
    case WM_COMMAND: return UiRunPageCommand(call, wParam, lParam);
    case WM_NOTIFY: {
      INT_PTR result = FALSE;
      const auto *header = reinterpret_cast<const NMHDR *>(lParam);
      // Sheet notifications are tried first. Anything left is routed to the controls.
      if (header && UiHandleSheetNotify(call, header, &result)) return result;
      return UiRoutePageMessage(call, message, wParam, lParam);
    }
    case kUiShowDeferredConstraint: return call.page ? DeferredConstraint(call, wParam, lParam) : FALSE;
    case kUiLayoutPage:
      UiLayoutPageControls(call.context, window);
      return FALSE;
    default: return UiRoutePageMessage(call, message, wParam, lParam);
  }
}
