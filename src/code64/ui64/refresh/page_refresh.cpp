// The incremental refresh of one page: the preset that stops being shown
// once one of its settings changes, the controls whose choices or states
// may have moved (rebuilt, hidden or shown, enabled or disabled from the
// rules, with the lock indicators beside them), their values, and the
// focus kept on an enabled control.
#include "ui64/refresh/page_refresh.hpp"

#include <vector>

#include "core/dialog_ids.hpp"
#include "core/feature_modules.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_names.hpp"
#include "plat/commctrl.h"
#include "plat/controls.h"
#include "ui64/controls/control_dispatch.hpp"
#include "ui64/controls/control_extra.hpp"
#include "ui64/controls/control_kinds.hpp"
#include "ui64/controls/control_label.hpp"
#include "ui64/controls/shared_ops.hpp"
#include "ui64/refresh/cross_page_refresh.hpp"
#include "ui64/resources/page_runtime.hpp"
#include "ui64/services/controls/control_services.hpp"
#include "ui64/services/controls/control_states.hpp"
#include "ui64/services/controls/control_text.hpp"
#include "ui64/services/settings/ui_presets.hpp"
#include "ui64/subclass/indicator_window.hpp"

namespace item = melv::item;

namespace {

// List kinds run from kKindList through 49 inclusive. IsList tests this range, and
// refresh_flags.cpp uses the same range when it marks control flags.
constexpr uint16_t kFirstListKind = kKindList, kLastListKind = 49;
// Option values of kdmPresetNo. 118 is the no-preset option and user slots start at 119, matching
// kPresetSlotOptions, where slot values 0 to 15 map to options 119 to 134.
constexpr uint32_t kNoPresetOption = 118, kFirstPresetOption = 119;
// Two-bit fields of a control's state word: hidden in bits 0-1 and disabled in bits 2-3.
constexpr uint16_t kHiddenMask = 0x3, kDisabledMask = 0xc;

// Returns the change-state bits of an item. A missing descriptor counts as unchanged (0), so
// callers need not check the lookup.
int ChangeState(const ItemDescriptor *descriptor) { return descriptor ? descriptor->state & kStateChangeMask : 0; }
int ChangeState(SettingsContext *context, uint16_t id) { return ChangeState(CfgFindDescriptor(context, id)); }

// Marks every item as changed with state 1 and keeps its other state bits. A full refresh relies
// on this so that each control's bound item reports a change.
void SetEveryChangeState(SettingsContext *context) {
  ItemDescriptorTable *table = context->items;
  for (int16_t n = 0; table && n < table->count; ++n) {
    ItemDescriptor &row = table->rows[n];
    row.state = static_cast<uint16_t>((row.state & ~kStateChangeMask) | 1);
  }
}

// Whether an item other than those listed has a change state (wanted 0:
// any, else that state).
template <size_t N>
bool AnyChangedBut(SettingsContext *context, const uint16_t (&ignored)[N], int wanted) {
  ItemDescriptorTable *table = context->items;
  for (int16_t n = 0; table && n < table->count; ++n) {
    const ItemDescriptor &row = table->rows[n];
    const int state = ChangeState(&row);
    // With wanted 0 any nonzero state counts. Otherwise only an exact match counts, so with wanted
    // 1 an item in state 2 is passed over.
    if (wanted ? state != wanted : state == 0) continue;
    bool skip = false;
    // A changed row is skipped only if its id equals one of the ignored ids. The first changed row
    // that is not ignored ends the search.
    for (uint16_t id : ignored) skip = skip || row.id == id;
    if (!skip) return true;
  }
  return false;
}

// A stand-alone printer-option dialog (its parent no page of the context)
// belongs to no preset.
bool StandAloneOptionPage(SettingsContext *context, const PageDescriptor *page) {
  // Only the option dialog can stand alone. A page without a window counts as stand-alone, and so
  // does one whose parent window is no page of this context.
  if (page->id != PageId::MVX_IDD_DIALOG_OPTION) return false;
  HWND window = UiGetPageRuntime(page).window;
  return !window || !UisFindPageByWindow(context, GetParent(window));
}

// A user preset stops being shown as selected once one of its settings
// changes.
void DetachPreset(SettingsContext *context, PageDescriptor *page) {
  static constexpr uint16_t kNotPresetSettings[] = {item::wdmPresetName, item::wdmPresetComment,
                                                    item::kdmUIModeChange, item::kdmLogCode, item::wdmChapterNum};
  // The maintenance and save-preset pages never detach the shown preset, whatever changes on them.
  if (page->id == PageId::MVX_IDD_MAINTENANCE || page->id == PageId::MVX_IDD_DIALOG_SAVE_PRESET) return;
  ItemDescriptor *preset = CfgFindDescriptor(context, item::kdmPresetNo);
  const uint32_t option = CfgReadItemOption(context, preset);
  // Only a user slot option, from 119 up to but not including 119 plus kPresetSlots, is detached.
  // The no-preset option and any other value leave the selection as it is.
  if (!preset || option < kFirstPresetOption || option >= kFirstPresetOption + kPresetSlots) return;
  // Nothing is detached while kdmPresentUIMode is nonzero or while kdmPresetNo itself has changed
  // in this round.
  if (CfgGetItemValue(context, item::kdmPresentUIMode) != 0 || ChangeState(preset) != 0) return;
  // A change to only the preset name, comment or the other listed items does not detach the
  // preset.
  if (StandAloneOptionPage(context, page) || !AnyChangedBut(context, kNotPresetSettings, 0)) return;
  // The option is written first, then the preset controls are refreshed from it. Then
  // UisLoadPresetSlot is called with -1, the slot value that kPresetSlotOptions pairs with option
  // 118.
  CfgWriteItemOption(context, preset, kNoPresetOption);
  UiRefreshPresetControls(context);
  UisLoadPresetSlot(context, -1);
}

// The preset icon lists repaint after an option write, unless only the
// copy count changed.
bool TakeRepaintRequest(SettingsContext *context) {
  static constexpr uint16_t kCopies[] = {item::dmCopies};
  UiPageState &state = context->work->pages;
  // The written flag is cleared on every call, whether or not a repaint follows, so one option
  // write requests at most one repaint.
  const bool written = state.itemWrittenFlag != 0;
  state.itemWrittenFlag = 0;
  // Only items in change state exactly 1 count here. A write that changed nothing but dmCopies
  // asks for no repaint.
  return written && AnyChangedBut(context, kCopies, 1);
}

bool IsList(const ControlDescriptor &control) {
  return control.kind >= kFirstListKind && control.kind <= kLastListKind;
}

template <size_t N>
bool AnyChanged(SettingsContext *context, const uint16_t (&ids)[N]) {
  // Zero ids are skipped, so zero entries in an item list are ignored.
  for (uint16_t id : ids)
    if (id && ChangeState(context, id)) return true;
  return false;
}

// The loop counter is 32 bits wide, so a last id of 0xFFFF still ends the loop.
bool AnyChangedInRange(SettingsContext *context, uint16_t first, uint16_t last) {
  for (uint32_t id = first; id <= last; ++id)
    if (ChangeState(context, static_cast<uint16_t>(id))) return true;
  return false;
}

// Items a control shows without being bound to them.
bool DependentItemChanged(SettingsContext *context, const PageDescriptor &page, const ControlDescriptor &control) {
  // A dependent-items extra record lists item ids, and a change to any of them counts.
  if (const auto *dependent = UiGetControlExtra<ExtraDependentItems>(&control)) {
    if (AnyChanged(context, dependent->items)) return true;
  }
  // For a preview, a change to the watermark selection always counts. Its preview items count only
  // while a watermark is selected.
  if (const auto *preview = UiGetControlExtra<ExtraPreviewItems>(&control)) {
    if (ChangeState(context, item::kdmFuncSelectWaterMark)) return true;
    if (CfgGetItemValue(context, item::kdmFuncSelectWaterMark) != 0 && AnyChanged(context, preview->items))
      return true;
  }
  // This check does not depend on the control. While copy protection is selected, a change to any
  // item id in 512-520 or 522-529 makes every control need work.
  if (CfgGetItemValue(context, item::kdmFuncSelectCopyProtect) != 0 &&
      (AnyChangedInRange(context, 512, 520) || AnyChangedInRange(context, 522, 529)))
    return true;
  static constexpr uint16_t kFreeSizeItems[] = {918, 919, 342, 343, 346, 347, 1167, 1168, 1163, 1164, 1165, 1166};
  static constexpr uint16_t kDensityItems[] = {604, 605, 606};
  static constexpr uint16_t kLimitationItems[] = {10422};
  // On the free-size, density and limitation pages every control also watches the page's fixed
  // item list. The free-size list holds both the source items and the work aliases that share
  // their bytes (see kWorkAliases), so a change under either id counts.
  switch (page.id) {
    case PageId::MVX_IDD_DIALOG_FREESIZE:
    case PageId::MVX_IDD_DIALOG_FREESIZE_INPUT: return AnyChanged(context, kFreeSizeItems);
    case PageId::MVX_IDD_DIALOG_DENSITY: return AnyChanged(context, kDensityItems);
    case PageId::MVX_IDD_DIALOG_LIMITATION: return AnyChanged(context, kLimitationItems);
    default: return false;
  }
}

// Whether the control needs work, rebuilding it first when its choices
// may have changed.
bool NeedsWork(SettingsContext *context, PageDescriptor *page, ControlDescriptor &control, HWND window, bool full) {
  // These are the update-request bits pending in the context that this control's flags also carry,
  // for example kRebuildStaple pending and set on the staple choice.
  const uint32_t shared = CfgGetPendingUpdates(context) & control.flags & kUpdateRequestBits;
  if (shared) {
    // The control is rebuilt and the consumed bits are cleared, so a later control in the pass
    // that carries the same bit does not see it again.
    UiAttachControl(context, page, &control);
    CfgClearPendingUpdates(context, shared);
    return true;
  }
  // A rule change always needs work. A list is also rebuilt unless its module fills it
  // (kNoRuleRebuild) or it is kept for this change (kLockFlagKeepList, which RefreshControl clears
  // afterwards).
  if (UisDisableConditionChanged(context, page, &control) || UisShowConditionChanged(context, &control)) {
    if (IsList(control) && !(control.flags & kNoRuleRebuild) && !(control.lockFlags & kLockFlagKeepList))
      UiAttachControl(context, page, &control);
    return true;
  }
  // A full refresh updates every control. Otherwise the deciding tests are the bound item's change
  // state, the watched items, the stamp-delete button (always) and a pending update region of the
  // window.
  if (full) return true;
  if (ChangeState(control.item)) return true;
  if (DependentItemChanged(context, *page, control)) return true;
  return control.id == ControlId::MVX_IDC_EDIT_BUTTON_STAMP_DEL || GetUpdateRect(window, nullptr, FALSE);
}

// A control listed for a tab of the page's first tab control other than
// the selected one (and not for the selected one).
bool OnAnotherTab(PageDescriptor *page, const ControlDescriptor &control) {
  // Only the page's first tab control counts. Without one, without its tab list or without its
  // window, no control is on another tab.
  const ControlDescriptor *tabs = nullptr;
  for (int16_t n = 0; n < page->controlCount && !tabs; ++n)
    if (page->controls[n].kind == kKindTab) tabs = &page->controls[n];
  const auto *list = tabs ? UiGetControlExtra<ExtraTabList>(tabs) : nullptr;
  if (!list || !tabs->window) return false;
  const auto selected = static_cast<int>(SendMessageW(tabs->window, TCM_GETCURSEL, 0, 0));
  bool elsewhere = false;
  // A listing under the selected tab returns false at once. A control listed only under other tabs
  // is elsewhere, and a control listed under no tab is not.
  for (int16_t t = 0; t < list->count; ++t) {
    const TabEntry &tab = list->tabs[t];
    for (int16_t c = 0; c < tab.controlCount; ++c) {
      if (tab.controls[c] != control.id) continue;
      if (t == selected) return false;
      elsewhere = true;
    }
  }
  return elsewhere;
}

int HiddenState(SettingsContext *context, PageDescriptor *page, const ControlDescriptor &control) {
  // A control without a node keeps its stored hidden bits. One with a node is hidden when its
  // choice is disabled or when it sits on an unselected tab, and is shown otherwise.
  if (!control.node) return control.state & kHiddenMask;
  if (UisIsChoiceDisabled(context, control.node, control.id)) return 1;
  return OnAnotherTab(page, control) ? 1 : 0;
}

// Both values are masked to two bits and the other state bits are kept. For example, state 0x1f
// with hidden 1 and disabled 0 gives 0x11.
void SetState(ControlDescriptor &control, int hidden, int disabled) {
  control.state = static_cast<uint16_t>((control.state & ~(kHiddenMask | kDisabledMask)) | (hidden & 3) |
                                        ((disabled & 3) << 2));
}

// The caller may not change the printer through the printer properties of
// an old system: its controls explain nothing.
bool ExplanationsWithdrawn(SettingsContext *context) {
  const uint64_t system = CfgGetItemValue(context, item::kdmOSKind);
  return CfgGetItemValue(context, item::kdmNoPermission) == 1 && CfgGetItemValue(context, item::kdmCallSrc) == 1 &&
         (system == 1 || system == 2);
}

// A note or the locked flag gives a disabled control a reason to show an indicator.
bool HasReason(const ControlDescriptor &control) { return control.note || (control.lockFlags & kLockFlagLocked); }

// The child's user data is taken as a control record only when it points exactly at the start of a
// record inside this page's controls array. Any other value yields null, including a record of
// another page.
const ControlDescriptor *RecordOf(PageDescriptor *page, HWND child) {
  const auto data = static_cast<uintptr_t>(GetWindowLongPtrW(child, GWLP_USERDATA));
  const auto first = reinterpret_cast<uintptr_t>(page->controls);
  const auto end = reinterpret_cast<uintptr_t>(page->controls + page->controlCount);
  if (data < first || data >= end || (data - first) % sizeof(ControlDescriptor) != 0) return nullptr;
  return reinterpret_cast<const ControlDescriptor *>(data);
}

// One refresh of a page. Which controls have indicators is read from the
// page's children once, not once per control.
struct RefreshPass {
  SettingsContext *context;
  PageDescriptor *page;
  HWND pageWindow;
  bool full;
  bool repaint;
  std::vector<uint8_t> indicated;  // per control: has indicator windows

  // A child is counted as a control's indicator when its user data names one of this page's
  // records but it is neither that control's window nor carries the control's id.
  void scan_indicators() {
    // A negative control count gives an empty vector.
    indicated.assign(static_cast<size_t>(page->controlCount > 0 ? page->controlCount : 0), 0);
    for (HWND child = pageWindow ? GetWindow(pageWindow, GW_CHILD) : nullptr; child;
         child = GetWindow(child, GW_HWNDNEXT)) {
      const ControlDescriptor *control = RecordOf(page, child);
      if (control && control->window != child && GetDlgCtrlID(child) != control->id)
        indicated[static_cast<size_t>(control - page->controls)] = 1;
    }
  }
  // The control must be one of page->controls, because the index is its offset in that array.
  uint8_t &indicated_of(const ControlDescriptor &control) {
    return indicated[static_cast<size_t>(&control - page->controls)];
  }
  void ensure_indicator(ControlDescriptor &control) {
    if (indicated_of(control)) return;
    // Stores whether creation succeeded, so a failed creation is tried again on the next call.
    indicated_of(control) = UiCreateIndicatorWindow(context, &control, pageWindow) != nullptr;
  }
  void drop_indicators(const ControlDescriptor &control) {
    // Only indicators found by the scan or made in this pass are destroyed.
    if (!indicated_of(control)) return;
    UiDestroyIndicatorWindows(pageWindow, &control);
    indicated_of(control) = 0;
  }
};

void ApplyEnabling(RefreshPass &pass, ControlDescriptor &control, HWND window, int hidden, int disabled) {
  SettingsContext *context = pass.context;
  const bool enabled = IsWindowEnabled(window) != 0;
  const bool wanted = disabled == 0;
  // The window changes only when its enabled state differs from the wanted one.
  // MVX_IDC_OPTION_CHOICE_OPTION can be enabled here but is never disabled.
  if (enabled != wanted) {
    if (wanted || control.id != ControlId::MVX_IDC_OPTION_CHOICE_OPTION) EnableWindow(window, wanted);
    // A spin control's arrows follow its enabled state, and the owner-drawn lists repaint to show
    // the new state.
    if (control.kind == kKindSpinScroll)
      EnableScrollBar(window, SB_CTL, wanted ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH);
    if (control.kind == kKindPresetIconList || control.kind == kKindPictureList) InvalidateRect(window, nullptr, TRUE);
    // After a change, hidden controls and controls with neither a note nor a lock message get no
    // indicator work.
    if (hidden || (!control.note && !control.lockMessage)) return;
    // While explanations are withdrawn, the note, lock message and lock item are cleared on the
    // record, so later passes also find nothing to explain.
    if (ExplanationsWithdrawn(context)) {
      control.note = 0;
      control.lockMessage = 0;
      control.lockItem = 0;
      pass.drop_indicators(control);
    } else if ((disabled && HasReason(control)) || UisIsControlLocked(context, &control)) {
      pass.ensure_indicator(control);
    } else {
      pass.drop_indicators(control);
    }
    return;
  }
  // With no change in enabling, a locked control keeps or gains its indicator. A disabled control
  // with a reason keeps whatever indicator it has, and any other control loses its indicator.
  if (UisIsControlLocked(context, &control)) {
    pass.ensure_indicator(control);
  } else if (!disabled || !HasReason(control)) {
    pass.drop_indicators(control);
  }
}

bool IsShown(HWND window) { return (GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) != 0; }

void RefreshControl(RefreshPass &pass, ControlDescriptor &control) {
  SettingsContext *context = pass.context;
  PageDescriptor *page = pass.page;
  // The record's window is used if set, otherwise the page child with the control's id. If neither
  // exists, nothing is done.
  HWND window = control.window ? control.window : GetDlgItem(pass.pageWindow, control.id);
  if (!window) return;
  // A shown preset icon list is invalidated on full or repaint passes even when the rest of the
  // control needs no work.
  if ((pass.full || pass.repaint) && control.kind == kKindPresetIconList && IsShown(window))
    InvalidateRect(window, nullptr, FALSE);
  if (!NeedsWork(context, page, control, window, pass.full)) return;
  // The keep-list flag lasts for one rule change only, so it is cleared once NeedsWork has read
  // it.
  control.lockFlags &= ~kLockFlagKeepList;
  int hidden = HiddenState(context, page, control);
  // The new hidden state is stored before the broadcast so the modules see it. The disabled bits
  // stay as they were.
  SetState(control, hidden, (control.state & kDisabledMask) >> 2);
  // The event carries the page and control records as two 64-bit words.
  uint64_t event[2] = {reinterpret_cast<uintptr_t>(page), reinterpret_cast<uintptr_t>(&control)};
  CfgBroadcastModuleEvent(context, kEventCommonControlState, event);
  hidden = control.state & kHiddenMask;  // as the modules left it
  // A hidden control is always treated as disabled. A shown one takes its marked state from the
  // rules.
  int disabled = hidden ? 1 : UisGetMarkedState(context, page, &control);
  SetState(control, hidden, disabled);
  // Hidden for this showing only: stored, the Cancel (a control without a
  // node) would stay hidden and disabled whenever the dialog opens again.
  if (context->work->pages.optionCancelHidden == 1 && page->id == PageId::MVX_IDD_DIALOG_OPTION && control.id == IDCANCEL)
    hidden = disabled = 1;
  ApplyEnabling(pass, control, window, hidden, disabled);
  // An indicator beside a control that is not shown would explain nothing.
  if (hidden) pass.drop_indicators(control);
  // The control and its label are hidden or shown each time the control needs work.
  UiShowControlWithLabel(window, hidden ? SW_HIDE : SW_SHOW);
  // Hidden controls with kControlLengthInDots still have their value refreshed. A disabled spin
  // control is never refreshed.
  const bool showsValue = !hidden || (control.flags & kControlLengthInDots);
  if (showsValue && !(control.kind == kKindSpinScroll && disabled == 1)) UiRefreshControl(context, page, &control);
}

// The indicators repaint their pictures.
void InvalidateIndicators(PageDescriptor *page, HWND pageWindow) {
  // Unlike scan_indicators, this repaints any child that names a record without being that
  // record's window, whatever its id.
  for (HWND child = GetWindow(pageWindow, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    const ControlDescriptor *control = RecordOf(page, child);
    if (control && control->window != child) InvalidateRect(child, nullptr, FALSE);
  }
}

bool Focusable(HWND window) { return IsWindowEnabled(window) && (GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE); }

// The focus leaves a control that became disabled for its next enabled
// sibling, wrapping once to the first.
void KeepFocus(HWND focused) {
  // Nothing happens unless the focused window still exists and is now disabled.
  if (!focused || !IsWindow(focused) || IsWindowEnabled(focused)) return;
  HWND next = GetWindow(focused, GW_HWNDNEXT);
  // The first sweep runs from the sibling after the focused window to the last sibling, and the
  // second from the first sibling. Both stop at the focused window, so each sibling is tried at
  // most once.
  for (int pass = 0; pass < 2; ++pass) {
    for (; next && next != focused; next = GetWindow(next, GW_HWNDNEXT)) {
      if (!Focusable(next)) continue;
      SetFocus(next);
      return;
    }
    next = GetWindow(focused, GW_HWNDFIRST);
  }
}

// A child of the page that belongs to the control but is not its window.
template <typename Each>
void ForEachIndicator(HWND pageWindow, const ControlDescriptor *control, Each each) {
  // The next sibling is read before each is called, so each may destroy the child. Returning false
  // from each stops the walk.
  HWND child = pageWindow ? GetWindow(pageWindow, GW_CHILD) : nullptr;
  while (child) {
    HWND next = GetWindow(child, GW_HWNDNEXT);
    const auto data = static_cast<uintptr_t>(GetWindowLongPtrW(child, GWLP_USERDATA));
    if (data == reinterpret_cast<uintptr_t>(control) && GetDlgCtrlID(child) != control->id && !each(child)) return;
    child = next;
  }
}

}  // namespace

void UiRefreshPage(SettingsContext *context, PageDescriptor *page, int full) {
  if (!context || !context->work || !page) return;
  UiPageState &state = context->work->pages;
  // Returns early, leaving the flag as it is, while the dialog initialises or while a refresh is
  // already running.
  if (state.dialogInitialising || state.refreshInProgress) return;
  // Focus is read before any control is disabled, so KeepFocus can move it off a control this pass
  // disables.
  HWND focused = GetFocus();
  state.refreshInProgress = 1;
  // The preset is detached before the controls are refreshed, so they read the option it writes.
  DetachPreset(context, page);
  const bool repaint = TakeRepaintRequest(context);
  // Orientation is checked before SetEveryChangeState, so a full refresh rebuilds the layout-type
  // controls only when orientation really changed.
  if (ChangeState(context, item::dmOrientation)) UiRefreshLayoutTypeControls(context);
  if (full) SetEveryChangeState(context);
  RefreshPass pass{context, page, UiGetPageRuntime(page).window, full != 0, repaint, {}};
  pass.scan_indicators();
  // Controls are handled in table order, and that order decides which control consumes shared
  // update bits in NeedsWork.
  for (int16_t n = 0; n < page->controlCount; ++n) RefreshControl(pass, page->controls[n]);
  // Change marks are cleared only after every control has read them.
  CfgClearChangeMarks(context);
  bool anyIndicator = false;
  for (uint8_t has : pass.indicated) anyIndicator = anyIndicator || has;
  // Indicators repaint only if the page had or gained any. Indicators dropped in this pass count
  // as none.
  if (anyIndicator) InvalidateIndicators(page, pass.pageWindow);
  KeepFocus(focused);
  state.refreshInProgress = 0;
}

bool UiHasIndicatorWindow(HWND pageWindow, const ControlDescriptor *control) {
  bool found = false;
  // Setting found and returning false stops the walk at the first indicator.
  ForEachIndicator(pageWindow, control, [&found](HWND) { return !(found = true); });
  return found;
}

void UiDestroyIndicatorWindows(HWND pageWindow, const ControlDescriptor *control) {
  // Every indicator is destroyed. The comma expression returns true so the walk goes on.
  ForEachIndicator(pageWindow, control, [](HWND indicator) { return DestroyWindow(indicator), true; });
}
