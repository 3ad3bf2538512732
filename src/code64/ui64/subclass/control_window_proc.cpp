// The control subclass procedure: the common part (control record, context
// and page, the hooks' first look), the kinds' own handling found in the
// subclass table, and the handling every kind shares (cursor, hover, right
// button, release).
#include "ui64/subclass/control_window_proc.hpp"

#include "plat/dialog.h"
#include "ui64/controls/control_dispatch.hpp"
#include "ui64/controls/shared_ops.hpp"
#include "ui64/services/controls/control_services.hpp"
#include "ui64/subclass/subclass_call.hpp"
#include "ui64/subclass/subclass_common.hpp"
#include "ui64/subclass/subclass_tables.hpp"
#include "ui64/subclass/text_input.hpp"

namespace {

bool IsHandOrPressed(const UiPageState &state) {
  const HANDLE cursor = GetCursor();
  return cursor && (cursor == state.handCursor || cursor == state.pressedCursor);
}

// The pressed cursor while the hand is shown.
void PressHand(const UiPageState &state) {
  if (state.handCursor && GetCursor() == state.handCursor) SetCursor(static_cast<HCURSOR>(state.pressedCursor));
}

// True when the current cursor is the page's hand or pressed cursor. WM_SETCURSOR then answers 1
// without calling the saved procedure, so the cursor stays as it is.
LRESULT StepKey(const SubclassCall &call, bool down) {
  if (!UiIsStepButton(call.control) || call.wParam != VK_SPACE) return UiCallSavedProcedure(call);
  if (!down) return UiSubclassRelease(call);
  PressHand(call.context->work->pages);
  PostMessageW(call.window, kStepRepeatMessage, WM_KEYDOWN, 0);
  return UiCallSavedProcedure(call);
}

// Carries out the action the subclass table chose for this message and kind. Returning 0 without
// calling the saved procedure swallows the message: a rejected character or paste, or an arrow key
// the numeric edit already stepped.
LRESULT RunAction(SubclassAction action, const SubclassCall &call) {
  switch (action) {
    case kSubclassSlotThenSaved:
      UiRunControlMessage(call.context, call.page, call.control, call.message, call.wParam, call.lParam);
      return UiCallSavedProcedure(call);
    case kSubclassInvalidateThenSaved:
      // Marks the whole client for repainting without erasing, then lets the saved procedure
      // handle the message.
      InvalidateRect(call.window, nullptr, FALSE);
      return UiCallSavedProcedure(call);
    case kSubclassClippedPaint:
      return UiSubclassClippedPaint(call);
    case kSubclassEraseBackground:
      return UiSubclassEraseBackground(call);
    case kSubclassStepKeyDown:
      return StepKey(call, true);
    case kSubclassStepKeyUp:
      return StepKey(call, false);
    case kSubclassArrowStep:
      if (UiStepNumericEdit(call.context, call.page, call.control, static_cast<uint32_t>(call.wParam))) return 0;
      return UiCallSavedProcedure(call);
    case kSubclassNumericFilter:
      if (!UiIsNumericCharacter(call.context, static_cast<uint32_t>(call.wParam))) return 0;
      return UiCallSavedProcedure(call);
    case kSubclassTextLimit:
      if (!UiTextEditTakesCharacter(call.context, call.control, static_cast<uint32_t>(call.wParam))) return 0;
      return UiCallSavedProcedure(call);
    case kSubclassPasteLimit:
      if (!UiTextEditTakesPaste(call.context, call.control)) return 0;
      return UiCallSavedProcedure(call);
    case kSubclassStepPress:
      // The press posts the repeat message carrying the nonzero press message, so the repeat
      // action steps until a release posts it with 0.
      if (UiIsStepButton(call.control)) PostMessageW(call.window, kStepRepeatMessage, call.message, 0);
      return UiCallSavedProcedure(call);
    case kSubclassScrollClick:
      return UiSubclassScrollClick(call);
    case kSubclassStepRepeat:
      if (!UiIsStepButton(call.control) || call.wParam == 0) return UiCallSavedProcedure(call);
      return UiRunStepRepeat(call);
    // Pass-on and the count have no handling of their own and fall to the saved procedure below.
    case kSubclassPassOn:
    case kSubclassActionCount:
      break;
  }
  return UiCallSavedProcedure(call);
}

// What every kind shares, for the messages the table leaves to it.
LRESULT CommonHandling(const SubclassCall &call) {
  // Handles the messages every kind shares: cursor, hit test, pointer moves, right press and left
  // release. Any other message goes straight to the saved procedure.
  const UiPageState &state = call.context->work->pages;
  switch (call.message) {
    case WM_SETCURSOR:
      return IsHandOrPressed(state) ? 1 : UiCallSavedProcedure(call);
    case WM_NCHITTEST:
      return UiSubclassHitTest(call);
    case WM_MOUSEMOVE:
      // Dragging with the left button held turns a shown hand into the pressed cursor.
      if (call.wParam & MK_LBUTTON) PressHand(state);
      return UiCallSavedProcedure(call);
    case WM_RBUTTONDOWN:
      // A right press while the left is down ends what the left began.
      if (call.wParam & MK_LBUTTON) PostMessageW(call.window, WM_LBUTTONUP, call.wParam, call.lParam);
      return UiCallSavedProcedure(call);
    case WM_LBUTTONUP:
      return UiSubclassRelease(call);
    default:
      return UiCallSavedProcedure(call);
  }
}

}  // namespace

// Forwards to the procedure the control had before subclassing, kept in savedWindowProc. With none
// kept, DefWindowProcW answers instead. Callers may pass a message or parameters other than the
// ones received.
LRESULT UiCallSavedProcedureWith(const SubclassCall &call, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto saved = reinterpret_cast<WNDPROC>(call.control->savedWindowProc);
  if (!saved) return DefWindowProcW(call.window, message, wParam, lParam);
  return CallWindowProcW(saved, call.window, message, wParam, lParam);
}

LRESULT UiCallSavedProcedure(const SubclassCall &call) {
  return UiCallSavedProcedureWith(call, call.message, call.wParam, call.lParam);
}

// The control record sits in the window's GWLP_USERDATA; without one the message is swallowed with
// 0. The settings context comes from the parent page's DWLP_USER, and the page from that window.
// With no page or no work state the message passes on untouched. Otherwise the hooks see it first,
// then the subclass table, then the common handling.
LRESULT CALLBACK UiControlWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto *control = reinterpret_cast<ControlDescriptor *>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!control) return 0;
  SubclassCall call{nullptr, nullptr, control, window, GetParent(window), message, wParam, lParam};
  call.context = reinterpret_cast<SettingsContext *>(GetWindowLongPtrW(call.pageWindow, DWLP_USER));
  call.page = call.context ? UisFindPageByWindow(call.context, call.pageWindow) : nullptr;
  if (!call.page || !call.context->work) return UiCallSavedProcedure(call);
  if (UisDispatchControlEvent(call.context, call.page, control, message, wParam, lParam)) return 0;
  // A press shows the pressed hand whatever the kind does with it.
  if (message == WM_LBUTTONDOWN) PressHand(call.context->work->pages);
  // Looked up by message and control kind.
  const SubclassAction action = UiFindSubclassAction(message, control->kind);
  if (action != kSubclassPassOn) return RunAction(action, call);
  return CommonHandling(call);
}
