// The pointer over a control (WM_NCHITTEST): whether it rests on a
// clickable area (a picture's choice, a tray or output of the printer
// pictures, a picture list), the hand cursor while it does, the hint the
// control offers, and the end buttons of the driver-drawn scroll bar that
// stand at their limit.
#include "core/description/records.hpp"
#include "core/description/rule_evaluation.hpp"
#include "core/dialog_ids.hpp"
#include "core/feature_modules.hpp"
#include "core/items.hpp"
#include "core/lookup_types.hpp"
#include "core/settings_queries.hpp"
#include "ui64/controls/owner_draw_sizes.hpp"
#include "ui64/kinds/scroll_kinds.hpp"
#include "ui64/resources/picture_tables.hpp"
#include "ui64/services/controls/control_services.hpp"
#include "ui64/subclass/hint_popup.hpp"
#include "ui64/subclass/printer_areas.hpp"
#include "ui64/subclass/subclass_call.hpp"
#include "ui64/subclass/subclass_common.hpp"
#include "ui64/subclass/subclass_links.hpp"

namespace {

// Room between a control and its hint.
constexpr int kHintGap = 4;

bool InRect(const RECT &rect, POINT point, bool edgesIncluded) {
  if (edgesIncluded)
    return point.x >= rect.left && point.x <= rect.right && point.y >= rect.top && point.y <= rect.bottom;
  return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

bool Contains(const RECT &outer, const RECT &inner) {
  return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
         outer.bottom >= inner.bottom;
}

bool IsControlWindowOf(const PageDescriptor *page, HWND window) {
  for (int16_t i = 0; i < page->controlCount; ++i)
    if (page->controls[i].window == window) return true;
  return false;
}

// The point lies on something above the control: a child of the page that
// is no control (a label, an indicator) and does not hold the control
// whole (the page's group box around every control does), or a later
// control of the page.
struct CoverSearch {
  const SubclassCall *call;
  POINT screen;
  RECT control;
  bool covered;
};

BOOL CALLBACK CoversPoint(HWND child, LPARAM data) {
  auto &search = *reinterpret_cast<CoverSearch *>(data);
  const SubclassCall &call = *search.call;
  if (child == call.window || GetParent(child) != call.pageWindow || !IsWindowVisible(child)) return TRUE;
  if (IsControlWindowOf(call.page, child)) return TRUE;
  RECT rect{};
  GetWindowRect(child, &rect);
  search.covered = InRect(rect, search.screen, false) && !Contains(rect, search.control);
  return search.covered ? FALSE : TRUE;
}

bool CoveredByAnother(const SubclassCall &call, POINT screen) {
  CoverSearch search{&call, screen, {}, false};
  GetWindowRect(call.window, &search.control);
  EnumChildWindows(call.pageWindow, CoversPoint, reinterpret_cast<LPARAM>(&search));
  if (search.covered) return true;
  const ControlDescriptor *end = call.page->controls + call.page->controlCount;
  for (const ControlDescriptor *later = call.control + 1; later < end; ++later) {
    if (later->kind == kKindTab || UiIsControlHidden(later) || !later->window) continue;
    RECT rect{};
    GetWindowRect(later->window, &rect);
    if (InRect(rect, screen, true)) return true;
  }
  return false;
}

// A choice of the control's node whose picture (placement table) lies
// under the point, relative to the control.
bool OverChoicePicture(SettingsContext *context, const ControlDescriptor *control, POINT relative) {
  DescriptionNode *node = control->node;
  if (!RulIsListShape(RulNodeValueShape(node->kind))) return false;
  for (auto *choice = static_cast<DescriptionChoice *>(node->values); choice;
       choice = CfgNextNodeChoice(node, choice)) {
    const ItemRuleEntry *conditions = nullptr;
    const uint32_t value = UisGetNodeChoiceValue(node, choice, &conditions);
    if (value == 0) continue;
    if (conditions && RulIsChoiceExcluded(node, value, context)) continue;
    const PictureRow *row = UiFindPictureRow(value);
    if (!row) continue;
    const RECT area{row->dx, row->dy, row->dx + row->width, row->dy + row->height};
    if (InRect(area, relative, false)) return true;
  }
  return false;
}

// The state a refresh gives a control: 1 in either field takes the hover
// from a picture that follows it.
bool StateIsOne(const ControlDescriptor *control) {
  return (control->state & 0x3) == 1 || ((control->state >> 2) & 0x3) == 1;
}

struct Hover {
  bool on = false;
  bool anchored = false;  // an area of a printer picture set the anchor
  POINT anchor{};
};

Hover FindHover(const SubclassCall &call, POINT screen) {
  Hover hover;
  ControlDescriptor *control = call.control;
  const uint16_t kind = control->kind;
  const bool clickable = kind == kKindValuePicture || kind == kKindIconPicture ||
                         (kind == kKindPictureList && control->id != ControlId::MVX_IDC_OPTION_CHOICE_OPTION) ||
                         kind == kKindPresetIconList;
  if (UiIsControlHiddenOrDisabled(control) || !clickable) return hover;
  hover.on = kind == kKindPictureList || kind == kKindPresetIconList;
  const RECT place = UiControlRectInPage(call.window, call.pageWindow);
  if (UiIsPrinterPicture(control->id)) {
    control->hint = 0;
    POINT client = screen;
    ScreenToClient(call.window, &client);
    for (const ControlId choice :
         {ControlId::MVX_IDC_PRESET_CHOICE_SOURCETRAY, ControlId::MVX_IDC_BASIC_CHOICE_OUTPUTTRAY}) {
      const PrinterAreaHit hit = UiHitPrinterArea(call.context, call.page, control, client, choice);
      if (!hit.area) continue;
      control->hint = hit.area->key;  // the option's own text
      hover.anchor.x = control->id == ControlId::MVX_IDC_BASIC_BMP_EXTENSIONS ? hit.rect.left + place.right : hit.rect.right + place.left;
      hover.anchor.y = hit.rect.top + place.top;
      hover.on = hover.anchored = true;
      break;
    }
  } else if (control->node && control->link != 0 && control->id != ControlId::MVX_IDC_BASIC_STATIC_PREVIEW && control->id != 0) {
    RECT window{};
    GetWindowRect(call.window, &window);
    const POINT relative{screen.x - window.left, screen.y - window.top};
    if (OverChoicePicture(call.context, control, relative)) hover.on = true;
  }
  if (kind == kKindValuePicture && hover.on && control->link != 0) {
    const ControlDescriptor *linked = UiFindLinkedControl(call.context, control->link);
    if (linked && StateIsOne(linked)) hover.on = false;
  }
  return hover;
}

void ShowHand(UiPageState &state, bool hover) {
  if (hover) {
    const HANDLE cursor = GetCursor();
    if (state.handCursor && cursor != state.handCursor && cursor != state.pressedCursor)
      state.savedCursor = SetCursor(static_cast<HCURSOR>(state.handCursor));
  } else if (state.savedCursor) {
    SetCursor(static_cast<HCURSOR>(state.savedCursor));
    state.savedCursor = nullptr;
  }
}

// Where the control's hint opens, in the page's client coordinates.
POINT HintAnchor(const SubclassCall &call, const Hover &hover, POINT screen) {
  if (hover.anchored) return hover.anchor;
  const RECT place = UiControlRectInPage(call.window, call.pageWindow);
  if (call.control->kind == kKindPresetIconList) {
    const MeasureEntry *cell = UiFindMeasureEntry(call.control->id);
    POINT at = screen;
    ScreenToClient(call.pageWindow, &at);
    if (cell && cell->width > 0 && at.y - place.top < cell->height && at.x >= place.left) {
      const int column = (at.x - place.left) / cell->width;
      return {place.left + column * cell->width + cell->width / 2, place.top + cell->height / 2};
    }
  }
  return {place.left, place.bottom + kHintGap};
}

}  // namespace

bool UiIsOnScrollLimitArrow(const SubclassCall &call, int clientX) {
  const ControlDescriptor *control = call.control;
  if (!control->item || !control->node || RulNodeValueShape(control->node->kind) != kShapeNumeric) return false;
  const auto *range = static_cast<const NumericRange *>(control->node->values);
  auto value = static_cast<int32_t>(CfgReadItemOption(call.context, control->item));
  uint64_t query[2] = {reinterpret_cast<uintptr_t>(control), 0};
  CfgBroadcastModuleEvent(call.context, kEventScrollReversedQuery, query);
  if (query[1] != 0) value = range->minimum + range->maximum - value;
  const int arrow = UiGetScrollArrowWidth();
  RECT client{};
  GetClientRect(call.window, &client);
  if (clientX < client.left + arrow && value <= range->minimum) return true;
  return clientX >= client.right - arrow && value >= range->maximum;
}

LRESULT UiSubclassHitTest(const SubclassCall &call) {
  const POINT screen{GET_X_LPARAM(call.lParam), GET_Y_LPARAM(call.lParam)};
  if (CoveredByAnother(call, screen)) return UiCallSavedProcedure(call);
  const Hover hover = FindHover(call, screen);
  ShowHand(call.context->work->pages, hover.on);
  const POINT anchor = HintAnchor(call, hover, screen);
  UiUpdateHint(call.context, call.control, call.pageWindow, anchor.x, anchor.y, -1);
  const LRESULT result = UiCallSavedProcedure(call);
  if (call.control->kind == kKindDrawnScroll) {
    POINT client = screen;
    ScreenToClient(call.window, &client);
    if (UiIsOnScrollLimitArrow(call, client.x)) return HTERROR;
  }
  return result;
}
