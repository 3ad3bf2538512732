// Spins, horizontal scroll bars, the trackbar and step buttons: positions
// are the item's option ids, in display units for a length in dots.
#include "ui64/kinds/scroll_kinds.hpp"

#include <algorithm>

#include "core/dialogs.hpp"
#include "core/feature_modules.hpp"
#include "core/free_size_module.hpp"
#include "core/items.hpp"
#include "core/model_names.hpp"
#include "core/units.hpp"
#include "plat/commctrl.h"
#include "plat/controls.h"
#include "plat/dialog.h"
#include "plat/gdi.h"
#include "plat/module.h"
#include "ui64/changes/setting_changes.hpp"
#include "ui64/controls/control_dispatch.hpp"
#include "ui64/controls/control_extra.hpp"
#include "ui64/controls/control_kinds.hpp"
#include "ui64/kinds/kind_common.hpp"
#include "ui64/refresh/page_refresh.hpp"
#include "ui64/resources/page_runtime.hpp"
#include "ui64/services/controls/control_text.hpp"

namespace {

// Used when the control's node has no range: a spin then runs from -100 to 100.
constexpr int kSpinMinimum = -100;
constexpr int kSpinMaximum = 100;
// The default top of the themed bar's and the trackbar's range when the node gives none. The page
// step of a horizontal bar whose scroll steps name no thumb picture.
constexpr int kBarMaximum = 200;
constexpr int kBarPageStep = 10;

// The two ends of a scroll bar, in the order SBM_GETRANGE fills them.
struct Range {
  int minimum;
  int maximum;
};

// Starts at {0, 0}, so a window that fills nothing reads as an empty range.
Range ScrollRange(HWND window) {
  Range range{0, 0};
  SendMessageW(window, SBM_GETRANGE, reinterpret_cast<WPARAM>(&range.minimum),
               reinterpret_cast<LPARAM>(&range.maximum));
  return range;
}

// The upper bound is raised to the minimum first, because std::clamp needs lo <= hi. For an
// inverted range {5, 3}, the value 9 clamps to 5.
int Clamp(int value, Range range) { return std::clamp(value, range.minimum, std::max(range.minimum, range.maximum)); }

// The scroll steps of the control when they name a thumb picture; a record
// without one is not used.
const ExtraScrollSteps *PictureSteps(const ControlDescriptor *control) {
  const auto *steps = UiGetControlExtra<ExtraScrollSteps>(control);
  return steps && steps->thumbPicture != 0 ? steps : nullptr;
}

// The new position for a scroll request; codes 6 and 7 only for a
// horizontal bar.
int Scrolled(int position, uint32_t code, uintptr_t first, int line, int page, bool horizontal) {
  // Callers pick the direction through the sign of line and page. The spin passes -1 and
  // -pageStep, so from position 5 SB_LINEUP gives 5 - (-1) = 6. The horizontal bar passes 1 and
  // 10, so SB_PAGEDOWN from 20 gives 30.
  switch (code) {
    case SB_LINEUP: return position - line;
    case SB_LINEDOWN: return position + line;
    case SB_PAGEUP: return position - page;
    case SB_PAGEDOWN: return position + page;
    case SB_THUMBPOSITION:
    // The thumb codes carry the position in the high word of first. The int16_t cast keeps
    // negative positions, so 0xFF9C reads as -100 within the spin's default range.
    case SB_THUMBTRACK: return static_cast<int16_t>(HIWORD(first));
    case SB_LEFT: return horizontal ? position - 1 : position;
    case SB_RIGHT: return horizontal ? position + 1 : position;
    default: return position;
  }
}

// Scroll and colour messages carry the bar's handle in second. A control without a window never
// matches, so a null handle cannot select it.
bool AimedAt(const ControlDescriptor *control, intptr_t second) {
  return control->window && reinterpret_cast<HWND>(second) == control->window;
}

// This only disables, never enables, and it skips windows that are already disabled.
void DisableWhenStateSaysSo(const ControlDescriptor *control) {
  if (!UiIsEnableState0(control) && IsWindowEnabled(control->window)) EnableWindow(control->window, FALSE);
}

// A spin of a length ranges in display units.
bool LengthRangeInUnits(SettingsContext *context, const ControlDescriptor *control, Range &range) {
  uint32_t lowest = 0, highest = 0;
  if (!CfgGetControlRangeUnits(context, control, &lowest, &highest)) return false;
  range = {static_cast<int>(lowest), static_cast<int>(highest)};
  return true;
}

// Mirrored as soon as any module answers the reverse query with a nonzero value.
bool RunsMirrored(SettingsContext *context, const ControlDescriptor *control) {
  return UiBroadcastControlEvent(context, kEventScrollReversedQuery, control) != 0;
}

using SetWindowThemeProc = HRESULT(WINAPI *)(HWND, LPCWSTR, LPCWSTR);

// Visual styles off for the window, when the system has them at all.
void SwitchStylesOff(HWND window) {
  // The library is loaded at run time, so a system without it or without the export simply keeps
  // its styles.
  HMODULE library = LoadLibraryW(u"UxTheme.DLL");
  if (!library) return;
  if (auto *setTheme = reinterpret_cast<SetWindowThemeProc>(GetProcAddress(library, "SetWindowTheme")))
    setTheme(window, u" ", u" ");
  FreeLibrary(library);
}

}  // namespace

// The range comes from three sources in turn: the -100..100 default, then the node range, then for
// a length the range in display units. If the units range is unavailable, the node's dot ends are
// converted one by one.
intptr_t UiInitScrollBar(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control) {
  if (!control || !control->item || !control->window) return 0;
  Range range{kSpinMinimum, kSpinMaximum};
  if (const NumericRange *node = UiControlRange(control)) {
    range = {node->minimum, node->maximum};
    if (UiIsLengthControl(control) && !LengthRangeInUnits(context, control, range))
      range = {UiDotsToUnits(context, node->minimum), UiDotsToUnits(context, node->maximum)};
  }
  // The query is laid out as control, maximum, minimum, answered flag. A module that sets the flag
  // to 1 replaces both ends, the minimum from [2] and the maximum from [1].
  uint64_t query[4] = {reinterpret_cast<uintptr_t>(control), static_cast<uint64_t>(static_cast<int64_t>(range.maximum)),
                       static_cast<uint64_t>(static_cast<int64_t>(range.minimum)), 0};
  CfgBroadcastModuleEvent(context, kEventControlRangeQuery, query);
  if (query[3] == 1) range = {static_cast<int>(query[2]), static_cast<int>(query[1])};
  SendMessageW(control->window, SBM_SETRANGE, static_cast<WPARAM>(range.minimum), range.maximum);
  // The refresh sets the position once the range is in place; the function still answers 0.
  UiRefreshControl(context, page, control);
  return 0;
}

// Lengths are stored in dots and shown in display units. Because the units range can change, the
// bar's range is reset whenever it differs from the one the bar holds.
void UiShowScrollBarValue(SettingsContext *context, PageDescriptor *, ControlDescriptor *control) {
  if (!control || !control->item || !control->window) return;
  int position = UiReadControlValue(context, control);
  if (UiIsLengthControl(control)) {
    Range range{};
    const Range now = ScrollRange(control->window);
    if (LengthRangeInUnits(context, control, range) && (range.minimum != now.minimum || range.maximum != now.maximum))
      SendMessageW(control->window, SBM_SETRANGE, static_cast<WPARAM>(range.minimum), range.maximum);
    position = UiDotsToUnits(context, position);
  }
  SendMessageW(control->window, SBM_SETPOS, static_cast<WPARAM>(position), TRUE);
  DisableWhenStateSaysSo(control);
}

// Only WM_VSCROLL aimed at this control's window is handled, and only while the control is
// enabled. Without picture steps the page step is 0, so page clicks leave the position unchanged.
intptr_t UiOnScrollBar(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control, uint32_t message,
                       uintptr_t first, intptr_t second) {
  if (message != WM_VSCROLL || !control || !control->item || !AimedAt(control, second)) return 0;
  if (!UiIsEnableState0(control)) return 0;
  const ExtraScrollSteps *steps = PictureSteps(control);
  const int pageStep = steps ? steps->pageStep : 0;
  // Up increases: the up codes step the other way from a horizontal bar's.
  const int position = static_cast<int>(SendMessageW(control->window, SBM_GETPOS, 0, 0));
  // Example: position 100 in a -100..100 spin, SB_LINEUP gives 101, which clamps to 100.
  int value = Clamp(Scrolled(position, LOWORD(first), first, -1, -pageStep, false), ScrollRange(control->window));
  // Modules hear of the move in display units, but the item is written in dots.
  if (UiIsLengthControl(control)) {
    UiBroadcastControlEvent(context, kEventSpinMoved, control, static_cast<uint64_t>(static_cast<int64_t>(value)));
    value = UiUnitsToDots(context, value);
  }
  // A negative position is written as its two's-complement bits.
  UisWriteControlItemOption(context, control, static_cast<uint32_t>(value));
  // The linked control is looked up on this page and gets a WM_PAINT so it shows the new value.
  if (control->link)
    if (ControlDescriptor *linked = CfgFindControlById(context, page, static_cast<ControlId>(control->link));
        linked && linked->window)
      PostMessageW(linked->window, WM_PAINT, 0, 0);
  // PSM_CHANGED goes to the page window's parent and marks this page as changed.
  if (HWND pageWindow = UiGetPageRuntime(page).window)
    SendMessageW(GetParent(pageWindow), PSM_CHANGED, reinterpret_cast<WPARAM>(pageWindow), 0);
  return 1;
}

// Only SIF_RANGE is set, so without a node range the bar runs from 0 (the zeroed nMin) to 200.
// This init sets no position and answers 1.
intptr_t UiInitThemedScroll(SettingsContext *, PageDescriptor *, ControlDescriptor *control) {
  if (!control || !control->item || !control->window) return 0;
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_RANGE;
  info.nMax = kBarMaximum;
  if (const NumericRange *node = UiControlRange(control)) {
    info.nMin = node->minimum;
    info.nMax = node->maximum;
  }
  SendMessageW(control->window, SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&info));
  SendMessageW(control->window, SBM_ENABLE_ARROWS, ESB_ENABLE_BOTH, 0);
  if (control->kind == kKindDrawnScroll) SwitchStylesOff(control->window);
  return 1;
}

// The stored value is used as the position unchanged, with no unit conversion.
void UiShowThemedScrollValue(SettingsContext *context, PageDescriptor *, ControlDescriptor *control) {
  if (!control || !control->item || !control->window) return;
  SendMessageW(control->window, SBM_SETPOS, static_cast<WPARAM>(UiReadControlValue(context, control)), TRUE);
  DisableWhenStateSaysSo(control);
}

// When mirrored, the position is the range's top minus the value. For a 0..200 bar, the value 30
// shows at 170. The bar is then drawn with the same mirrored flag.
void UiShowThemedScrollValueReversed(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control) {
  if (!control || !control->item || !control->window) return;
  const bool mirrored = RunsMirrored(context, control);
  int position = UiReadControlValue(context, control);
  if (mirrored) {
    const Range range = ScrollRange(control->window);
    position = Clamp(range.maximum - position, range);
  }
  SendMessageW(control->window, SBM_SETPOS, static_cast<WPARAM>(position), TRUE);
  DisableWhenStateSaysSo(control);
  UiDrawThemedScrollBar(context, page, control, mirrored ? 1 : 0);
}

// Control messages arrive here without their own window check. Each branch checks AimedAt itself,
// except the button press, which comes from the bar's own window.
intptr_t UiOnThemedScroll(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                          uint32_t message, uintptr_t first, intptr_t second) {
  if (!control || !control->item) return 0;
  if (message == WM_HSCROLL) {
    if (!AimedAt(control, second) || !UiIsEnableState0(control)) return 0;
    const ExtraScrollSteps *steps = PictureSteps(control);
    const int line = steps ? steps->lineStep : 1;
    const int pageStep = steps ? steps->pageStep : kBarPageStep;
    const Range range = ScrollRange(control->window);
    const int position = static_cast<int>(SendMessageW(control->window, SBM_GETPOS, 0, 0));
    int value = Clamp(Scrolled(position, LOWORD(first), first, line, pageStep, true), range);
    // Mirroring maps the clamped bar position back to a value: on 0..200, position 170 stores 30.
    // This undoes the show step.
    if (RunsMirrored(context, control)) value = range.maximum - value;
    UiSetControlValue(context, page, control, static_cast<uint32_t>(value));
    UiRefreshPage(context, page, 0);
    return 1;
  }
  // For a driver-drawn bar with a thumb picture, the page's message result is the stock null
  // brush, so no background brush paints over that drawing.
  if (message == WM_CTLCOLORSCROLLBAR) {
    if (!AimedAt(control, second) || control->kind != kKindDrawnScroll || !PictureSteps(control)) return 0;
    if (HWND pageWindow = UiGetPageRuntime(page).window)
      SetWindowLongPtrW(pageWindow, DWLP_MSGRESULT, reinterpret_cast<LONG_PTR>(GetStockObject(NULL_BRUSH)));
    return 1;
  }
  // The press is only echoed by the pressed-end popup. It answers 0 so the bar still receives the
  // press.
  if (message == WM_LBUTTONDOWN && control->kind == kKindDrawnScroll)
    UiShowPressedScrollEnd(context, control, {GET_X_LPARAM(second), GET_Y_LPARAM(second)});
  return 0;
}

// With no node range the trackbar runs 0..200. Each end is cut to 16 bits, so a minimum of -5 is
// sent as 0xFFFB.
intptr_t UiInitTrackbar(SettingsContext *context, PageDescriptor *, ControlDescriptor *control) {
  if (!control || !control->item || !control->window) return 0;
  uint32_t minimum = 0, maximum = kBarMaximum;
  if (const NumericRange *node = UiControlRange(control)) {
    minimum = static_cast<uint32_t>(node->minimum);
    maximum = static_cast<uint32_t>(node->maximum);
  }
  // The message carries each end in 16 bits.
  SendMessageW(control->window, TBM_SETRANGE, FALSE, MAKELPARAM(minimum & 0xFFFF, maximum & 0xFFFF));
  // The stored value is the position as it is; TRUE redraws the trackbar.
  SendMessageW(control->window, TBM_SETPOS, TRUE, UiReadControlValue(context, control));
  return 1;
}

void UiShowTrackbarValue(SettingsContext *context, PageDescriptor *, ControlDescriptor *control) {
  if (!control || !control->item || !control->window) return;
  SendMessageW(control->window, TBM_SETPOS, TRUE, UiReadControlValue(context, control));
}

// The trackbar's position is written straight to the item, with no clamping, refresh or
// PSM_CHANGED here.
intptr_t UiOnTrackbarScroll(SettingsContext *context, PageDescriptor *, ControlDescriptor *control, uint32_t message,
                            uintptr_t, intptr_t second) {
  if (message != WM_HSCROLL || !control || !control->item || !AimedAt(control, second)) return 0;
  const auto position = static_cast<uint32_t>(SendMessageW(control->window, TBM_GETPOS, 0, 0));
  UisWriteControlItemOption(context, control, position);
  return 1;
}

// Entries whose target is not found, has no item or has no node range are skipped. The answer is 1
// even when no entry applied.
intptr_t UiApplyStepButton(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control) {
  const auto *list = UiGetControlExtra<ExtraStepButtons>(control);
  for (int i = 0; list && list->entries && i < list->count; ++i) {
    const StepButtonEntry &entry = list->entries[i];
    const ControlDescriptor *target = CfgFindControlById(context, page, static_cast<ControlId>(entry.target));
    const NumericRange *range = UiControlRange(target);
    if (!target || !target->item || !range) continue;
    // The sum is taken in 64 bits, so a value near INT32_MAX plus a step cannot overflow. For
    // example, value 98 with step 5 in a 0..100 range gives 103, which is written as 100.
    const int64_t sum = static_cast<int64_t>(UiReadControlValue(context, target)) + entry.step;
    const int64_t value = std::clamp<int64_t>(sum, range->minimum, std::max(range->minimum, range->maximum));
    UisWriteControlItemOption(context, target, static_cast<uint32_t>(value));
  }
  return 1;
}
