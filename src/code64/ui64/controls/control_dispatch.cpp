// Dispatch to the kinds' procedures, each event offered to the control
// hooks first.
#include "ui64/controls/control_dispatch.hpp"

#include "core/dialog_ids.hpp"
#include "core/dialogs.hpp"
#include "plat/controls.h"
#include "plat/dialog.h"
#include "plat/window.h"
#include "ui64/controls/control_kinds.hpp"
#include "ui64/resources/page_runtime.hpp"
#include "ui64/services/controls/control_services.hpp"

namespace {

// The preset icon list keeps its right-button press to itself.
// A hook answering exactly this to an attach or paint takes the control over.
constexpr intptr_t kHookTookControl = 1;
// Notification 1 (selection changed) of a combo box, in the high word.
constexpr uintptr_t kComboSelectionChanged = 0x10000;

// Low two state bits equal to 1 mean hidden. UiFindControlAtPoint is stricter and skips any
// control whose low two bits are not 0.
bool IsHidden(const ControlDescriptor *control) { return (control->state & 3) == 1; }

const ControlKind *KindOf(const ControlDescriptor *control) {
  return control ? UiFindControlKind(control->kind) : nullptr;
}

// The page's refresh runs when it paints.
void RequestPageRefresh(const PageDescriptor *page) {
  // Posted, not sent, so the refresh runs later from the page's message queue. A page without a
  // window gets no refresh.
  if (HWND window = UiGetPageRuntime(page).window) PostMessageW(window, WM_PAINT, 0, 0);
}

// Owner drawing and colours paint themselves; the page needs no refresh
// for them.
bool RefreshesPage(uint32_t message) {
  return message != WM_DRAWITEM && message != WM_CTLCOLORLISTBOX && message != WM_CTLCOLORSCROLLBAR;
}

// A window whose current procedure reads as 0 is left unsubclassed. The old procedure is kept in
// the descriptor so it can still be reached.
void Subclass(ControlDescriptor *control, WNDPROC procedure) {
  const LONG_PTR previous = GetWindowLongPtrW(control->window, GWLP_WNDPROC);
  if (!previous) return;
  // The record is in place before the new procedure can see a message.
  control->savedWindowProc = static_cast<uintptr_t>(previous);
  SetWindowLongPtrW(control->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(control));
  SetWindowLongPtrW(control->window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure));
}

}  // namespace

// Order: hooks, then subclassing, then the kind's init. A hook answering exactly 1 ends the attach
// with 0, before subclassing or init; any other hook answer is ignored. Subclassing happens only
// while savedWindowProc is still 0, so a second attach does not wrap the window again.
intptr_t UiAttachControl(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control) {
  if (!control) return 0;
  if (UisDispatchControlEvent(context, page, control, WM_INITDIALOG, 0, 0) == kHookTookControl) return 0;
  const ControlKind *kind = KindOf(control);
  if (!kind) return 0;
  if (kind->windowProcedure && control->savedWindowProc == 0 && control->window)
    Subclass(control, kind->windowProcedure);
  return kind->init ? kind->init(context, page, control) : 0;
}

void UiRefreshControl(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control) {
  if (!control) return;
  if (UisDispatchControlEvent(context, page, control, WM_PAINT, 0, 0) == kHookTookControl) return;
  const ControlKind *kind = KindOf(control);
  // Only a hook answer of exactly 1 skips showValue. An unknown kind, or a kind without showValue,
  // draws nothing.
  if (kind && kind->showValue) kind->showValue(context, page, control);
}

intptr_t UiRunControlCommand(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                             uintptr_t first, intptr_t second) {
  const ControlKind *kind = KindOf(control);
  return kind && kind->command ? kind->command(context, page, control, first, second) : 0;
}

// The hooks see every command. The kind's command runs only when the hooks answered 0 and the
// command's low word is this control's id. A nonzero answer from either side posts a page refresh.
intptr_t UiRouteControlCommand(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                               uintptr_t first, intptr_t second) {
  if (!control) return 0;
  intptr_t answer = UisDispatchControlEvent(context, page, control, WM_COMMAND, first, second);
  if (answer == 0 && LOWORD(first) == control->id) answer = UiRunControlCommand(context, page, control, first, second);
  if (answer != 0) RequestPageRefresh(page);
  return answer;
}

intptr_t UiRunControlMessage(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                             uint32_t message, uintptr_t first, intptr_t second) {
  const ControlKind *kind = KindOf(control);
  if (!kind || !kind->message) return 0;
  // The subclass procedure hands this press to the scroll bar itself.
  if (message == WM_LBUTTONDOWN && kind->kind == kKindDrawnScroll) return 0;
  return kind->message(context, page, control, message, first, second);
}

intptr_t UiRouteControlMessage(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                               uint32_t message, uintptr_t first, intptr_t second) {
  // A hidden control gets no messages at all, not even the hooks'.
  if (!control || IsHidden(control)) return 0;
  // Answering 0 here keeps the right-button press on the preset icon list from both the hooks and
  // the kind.
  if (message == WM_RBUTTONDOWN && control->id == ControlId::MVX_IDC_PRESET_ICONLIST) return 0;
  intptr_t answer = UisDispatchControlEvent(context, page, control, message, first, second);
  if (answer == 0) answer = UiRunControlMessage(context, page, control, message, first, second);
  if (answer != 0 && RefreshesPage(message)) RequestPageRefresh(page);
  return answer;
}

// Selects the first entry whose item data equals optionId, skipping entries whose data cannot be
// read. It then runs the kind's command directly, bypassing the hooks, because CB_SETCURSEL sends
// no selection-change notification. No window or no match answers 0.
intptr_t UiSelectComboItemByData(SettingsContext *context, PageDescriptor *page, uint16_t controlId,
                                 uint32_t optionId) {
  ControlDescriptor *control = CfgFindControlById(context, page, static_cast<ControlId>(controlId));
  if (!control || !control->window) return 0;
  const LRESULT count = SendMessageW(control->window, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    const LRESULT data = SendMessageW(control->window, CB_GETITEMDATA, static_cast<WPARAM>(i), 0);
    if (data == CB_ERR || static_cast<uintptr_t>(data) != optionId) continue;
    SendMessageW(control->window, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
    return UiRunControlCommand(context, page, control, kComboSelectionChanged, 0);
  }
  return 0;
}

// Walks the controls from last to first, so where windows overlap the later one in the array wins.
// The point is in screen coordinates, as GetWindowRect gives. Right and bottom edges are
// exclusive, and only controls with a window and low state bits 0 qualify.
ControlDescriptor *UiFindControlAtPoint(PageDescriptor *page, int x, int y) {
  if (!page || !page->controls) return nullptr;
  for (int i = page->controlCount - 1; i >= 0; --i) {
    ControlDescriptor *control = &page->controls[i];
    if (!control->window || (control->state & 3) != 0) continue;
    RECT rect{};
    if (!GetWindowRect(control->window, &rect)) continue;
    if (x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom) return control;
  }
  return nullptr;
}
