// Feature module 4, the custom paper size: the limit look-ups on the
// custom-paper table and the event callback that keeps the inch copies of
// the user size (594 length, 595 width, hundredths of an inch) in step
// while the user enters the size in inches.
#include "core/free_size_module.hpp"

#include <algorithm>
#include <climits>
#include <cstring>

#include "core/build_variant.hpp"
#include "core/description/records.hpp"
#include "core/description/node_queries.hpp"
#include "core/dialog_ids.hpp"
#include "core/dialog_types.hpp"
#include "core/dialogs.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_lookups.hpp"
#include "core/model_names.hpp"
#include "core/paper_decisions.hpp"
#include "core/system_services.hpp"
#include "core/units.hpp"
#include "core/user_lists.hpp"
#include "plat/devmode.h"

namespace item = melv::item;

namespace {

// The inch copies of the user size that inch entry reads and writes.
constexpr uint16_t kInchLength = item::kdmPaperINCHLength, kInchWidth = item::kdmPaperINCHWidth;
// Both bounds are inclusive.
bool InRange(uint32_t value, uint32_t low, uint32_t high) { return value >= low && value <= high; }

// The dimension controls in pairs, plus 2682-2687, which the helpers below split into three inch
// edits (2682-2684) and three spins (2685-2687); IsWidthControl follows the same pattern.
bool IsLengthControl(uint16_t id) {
  return InRange(id, 2220, 2221) || InRange(id, 2392, 2393) || InRange(id, 2400, 2401) || InRange(id, 2682, 2687);
}
bool IsWidthControl(uint16_t id) {
  return InRange(id, 2224, 2225) || InRange(id, 2394, 2395) || InRange(id, 2398, 2399) || InRange(id, 2689, 2694);
}
bool IsLengthEdit(uint16_t id) { return InRange(id, 2682, 2684); }
bool IsWidthEdit(uint16_t id) { return InRange(id, 2689, 2691); }
bool IsLengthSpin(uint16_t id) { return InRange(id, 2685, 2687); }
bool IsWidthSpin(uint16_t id) { return InRange(id, 2692, 2694); }
// Edits that hold a custom-size dimension (event 51).
bool IsDimensionEdit(uint16_t id) {
  // The first id of each pair plus the inch edits; the spins are excluded.
  return id == 2220 || id == 2224 || id == 2392 || id == 2394 || id == 2398 || id == 2400 || IsLengthEdit(id) ||
         IsWidthEdit(id);
}

bool IsInchEntry(SettingsContext *context) {
  // Inch entry needs the user paper to be shown in display units and input type 1.
  return CfgIsUserPaperWithDspUnit(context) && CfgGetItemValue(context, item::wdmInputFreeSizeType) == 1;
}

// The item value is kept as a signed 16-bit value.
int16_t TrayItem(SettingsContext *context, uint16_t id) { return static_cast<int16_t>(CfgGetItemValue(context, id)); }

// Snaps the limits inwards to whole display units: a maximum that does not
// sit on a whole unit drops to the unit below, a minimum rises to the unit
// above, so a size shown to the user never lies outside the limits.
void SnapToDisplayUnits(SettingsContext *context, int32_t *maximum, int32_t *minimum) {
  const uint32_t u = CfgItemDotsToDisplayUnits(context, 0, *maximum);
  // For example, if the maximum converts to 12 units and 12 units convert back to more dots than
  // the maximum, the maximum becomes the dots of 11 units. The u > 0 guard keeps u - 1 from
  // wrapping.
  if (static_cast<uint32_t>(*maximum) < CfgDisplayUnitsToItemDots(context, 0, static_cast<int32_t>(u)) && u > 0)
    *maximum = static_cast<int32_t>(CfgDisplayUnitsToItemDots(context, 0, static_cast<int32_t>(u - 1)));
  const uint32_t v = CfgItemDotsToDisplayUnits(context, 0, *minimum);
  // Likewise, a minimum that converts to 5 units, whose dots fall below it, rises to the dots of 6
  // units.
  if (CfgDisplayUnitsToItemDots(context, 0, static_cast<int32_t>(v)) < static_cast<uint32_t>(*minimum))
    *minimum = static_cast<int32_t>(CfgDisplayUnitsToItemDots(context, 0, static_cast<int32_t>(v + 1)));
}

// Ld or Wd kept inside the edit's display range, but only on the side where
// the dot value itself lies inside the node's range.
uint32_t ClampToControl(SettingsContext *context, const ControlDescriptor *control, int32_t dots, uint32_t units) {
  uint32_t lo = 0, hi = UINT32_MAX;
  // Without a range for the control, the units pass through unchanged.
  if (!CfgGetControlRangeUnits(context, control, &lo, &hi)) return units;
  int32_t nodeMin = INT32_MIN, nodeMax = INT32_MAX;
  // If the node range is not found, the limits stay at the int32 extremes, so both clamps below
  // apply.
  RulGetControlNodeRange(context, control, &nodeMin, &nodeMax);
  // The units are lowered to hi only while the dots are within the node maximum, and raised to lo
  // only while the dots are at or above the node minimum.
  if (dots <= nodeMax && hi < units) units = hi;
  if (nodeMin <= dots && units < lo) units = lo;
  return units;
}

// The control is the first slot of the event argument; null when there is no argument.
const ControlDescriptor *ControlOf(const void *argument) {
  const auto *arg = static_cast<const uint64_t *>(argument);
  return arg ? reinterpret_cast<const ControlDescriptor *>(static_cast<uintptr_t>(arg[0])) : nullptr;
}

// The device-mode length and width are signed 16-bit: a negative size reads
// as 0 and a converted size that does not fit is held at the largest.
uint32_t ReadSize(SHORT value) { return value < 0 ? 0u : static_cast<uint32_t>(value); }
// For example, 40000 tenths of a millimetre is written as 32767.
SHORT WriteSize(uint32_t value) { return static_cast<SHORT>(std::min<uint32_t>(value, SHRT_MAX)); }

// The edit, spin and device-mode size events with inch entry active.
void OnInchEntryEvent(SettingsContext *context, uint32_t event, uint64_t *arg) {
  if (event == kEventPageControlChanged) {
    // Recomputes the inch copies from the dot sizes; this event needs no argument.
    RulClampInchFreeSize(context);
    return;
  }
  if (!arg) return;
  // To-items converts the device-mode size into the inch items; from-items writes the inch items
  // back and reports success in arg[1].
  if (event == kEventDevmodeSizeToItems || event == kEventDevmodeSizeFromItems) {
    auto *devmode = reinterpret_cast<DEVMODEW *>(static_cast<uintptr_t>(arg[0]));
    if (!devmode) return;
    if (event == kEventDevmodeSizeToItems) {
      CfgSetItemValue(context, kInchLength, CfgTenthMmToHundredthInch(ReadSize(devmode->dmPaperLength)));
      CfgSetItemValue(context, kInchWidth, CfgTenthMmToHundredthInch(ReadSize(devmode->dmPaperWidth)));
    } else {
      devmode->dmPaperLength =
          WriteSize(CfgHundredthInchToTenthMm(static_cast<uint32_t>(CfgGetItemValue(context, kInchLength))));
      devmode->dmPaperWidth =
          WriteSize(CfgHundredthInchToTenthMm(static_cast<uint32_t>(CfgGetItemValue(context, kInchWidth))));
      arg[1] = 1;
    }
    return;
  }
  const ControlDescriptor *control = ControlOf(arg);
  if (!control) return;
  const uint16_t id = control->id;
  // Spin events match spin ids and other events match edit ids; a control outside both sets is
  // ignored.
  const bool length = event == kEventSpinMoved ? IsLengthSpin(id) : IsLengthEdit(id);
  const bool width = event == kEventSpinMoved ? IsWidthSpin(id) : IsWidthEdit(id);
  if (!length && !width) return;
  const uint16_t target = length ? kInchLength : kInchWidth;
  switch (event) {
    case kEventEditValueQuery:
    case kEventEditValueShow:
      // Query and show return the inch value. Typed and spin values are stored as given, while
      // committed and applied values arrive in dots and are converted to display units first.
      arg[1] = CfgGetItemValue(context, target);
      break;
    case kEventEditValueTyped:
    case kEventSpinMoved:
      CfgSetItemValue(context, target, arg[1]);
      break;
    case kEventEditValueCommitted:
    case kEventEditValueApplied:
      CfgSetItemValue(context, target,
                      CfgItemDotsToDisplayUnits(context, 0, static_cast<int32_t>(static_cast<uint32_t>(arg[1]))));
      break;
    default:
      break;
  }
}

// Event 47: a control change is about to run its rule actions. On the
// custom-size page, once the user confirmed it, the slots go into their
// items; a paper-size choice loads its custom size.
void BeforeControlActions(SettingsContext *context, const uint64_t *arg) {
  const auto *page = reinterpret_cast<const PageDescriptor *>(static_cast<uintptr_t>(arg[0]));
  const auto *node = reinterpret_cast<const DescriptionNode *>(static_cast<uintptr_t>(arg[1]));
  // The custom-size slots go into their items only on the custom-size page, and only once the
  // sheet has been applied.
  if (page && page->id == PageId::MVX_IDD_DIALOG_FREESIZE && context->work && context->work->sheet.applied) {
    for (int slot = 0; slot < CfgGetFreeSizeCount(context); ++slot) CfgApplyFreeSizeSlot(context, slot);
  }
  if (!node) return;
  // The node's keyword id finds the control by name index, with no page given to narrow the
  // search.
  const ControlDescriptor *control =
      CfgFindControlByNameIndex(context, nullptr, static_cast<int16_t>(node->keywordId));
  if (!control) return;
  // The paper-size choice updates the custom input size; the two print-size choices update the
  // custom output size.
  if (control->id == ControlId::MVX_IDC_PRESET_CHOICE_PAPERSIZE) CfgApplyPaperUpdate(context, kPaperUpdateCustomInput);
  if (control->id == ControlId::MVX_IDC_PRESET_CHOICE_PRINTSIZE || control->id == ControlId::MVX_IDC_BASIC_CHOICE_PRINTSIZE)
    CfgApplyPaperUpdate(context, kPaperUpdateCustomOutput);
}

}  // namespace

// The model override list (records of a model bit mask and a table) is empty
// in the model tables, so every model takes the default table.
const FreeSizeLimitRow *RulGetModelFreeSizeTable(SettingsContext *) { return nullptr; }

int RulGetFreeSizeLimits(SettingsContext *context, int16_t tray, int16_t orientation, int32_t *maximum,
                         int32_t *minimum, int length) {
  if (!maximum || !minimum) return 0;
  const int16_t platform = CfgIsWin9x() ? 1 : 2;
  const FreeSizeLimitRow *row = RulGetModelFreeSizeTable(context);
  if (!row) row = CfgGetFreeSizeLimitTable();
  // The scan stops at the first row whose tray is 0. A row must match the tray, the orientation
  // and the platform (3 means any, 1 Win9x, 2 otherwise); the first match wins, and 0 is returned
  // when none matches.
  for (; row && row->tray; ++row) {
    if (row->tray != tray || static_cast<int16_t>(row->orientation) != orientation) continue;
    if (row->platform != 3 && row->platform != platform) continue;
    const bool metric = CfgIsMetricDisplayUnit(context) != 0;
    // The metric or inch columns are chosen by the display unit, and the length or width pair by
    // the length flag.
    int32_t hi = metric ? (length ? row->metricLengthMax : row->metricWidthMax)
                        : (length ? row->inchLengthMax : row->inchWidthMax);
    int32_t lo = metric ? (length ? row->metricLengthMin : row->metricWidthMin)
                        : (length ? row->inchLengthMin : row->inchWidthMin);
    // Snapping keeps a size shown in whole units within the table limits.
    SnapToDisplayUnits(context, &hi, &lo);
    *maximum = hi;
    *minimum = lo;
    return 1;
  }
  return 0;
}

int RulGetFreeSizeControlLimits(SettingsContext *context, const ControlDescriptor *control, int32_t *maximum,
                                int32_t *minimum) {
  // Uses the context's current page.
  return context ? RulGetFreeSizePageLimits(context, context->pageId, control, maximum, minimum) : 0;
}

int RulGetFreeSizePageLimits(SettingsContext *context, uint16_t pageId, const ControlDescriptor *control,
                             int32_t *maximum, int32_t *minimum) {
  if (!context || !control) return 0;
  int16_t tray = 0, orientation = 0;
  // The tray and orientation come from the custom-size page items, or on the input page from the
  // paper or print items chosen by the input type; any other page has no limits.
  if (pageId == PageId::MVX_IDD_DIALOG_FREESIZE) {
    tray = TrayItem(context, item::wdmFreeSizeTray);
    orientation = TrayItem(context, item::wdmFreeSizeOrient);
  } else if (pageId == PageId::MVX_IDD_DIALOG_FREESIZE_INPUT) {
    const bool input = CfgGetItemValue(context, item::wdmInputFreeSizeType) == 1;
    tray = TrayItem(context, input ? item::kdmPaperFreeSizeTray : item::kdmPrintFreeSizeTray);
    orientation = TrayItem(context, input ? item::kdmPaperFreeSizeOrient : item::kdmPrintFreeSizeOrient);
  } else {
    return 0;
  }
  int length = 0;
  // Length controls use length limits, width controls use width limits, and any other control gets
  // no limits.
  if (IsLengthControl(control->id))
    length = 1;
  else if (!IsWidthControl(control->id))
    return 0;
  return RulGetFreeSizeLimits(context, tray, orientation, maximum, minimum, length);
}

// Hidden when null or when either of the two low state bits is set.
int RulIsFreeSizeControlHidden(const ControlDescriptor *control) { return !control || (control->state & 0x3) ? 1 : 0; }

ControlDescriptor *RulFindFreeSizeLimitControl(SettingsContext *context, PageDescriptor *page, int length) {
  if (!page) return nullptr;
  // Scans the three inch edits, 2682-2684 for length or 2689-2691 for width, and returns the first
  // that is not hidden.
  const uint16_t first = length ? 2682 : 2689;
  for (uint16_t id = first; id < first + 3; ++id) {
    ControlDescriptor *control = CfgFindControlById(context, page, static_cast<ControlId>(id));
    if (!RulIsFreeSizeControlHidden(control)) return control;
  }
  return nullptr;
}

void RulClampInchFreeSize(SettingsContext *context) {
  // The current inch copies are read so that each item is set only when its value changes.
  const auto inchLength = static_cast<uint32_t>(CfgGetItemValue(context, kInchLength));
  const auto inchWidth = static_cast<uint32_t>(CfgGetItemValue(context, kInchWidth));
  const auto length = static_cast<int32_t>(CfgGetItemValue(context, item::kdmPaperFreeSizeLength));
  const auto width = static_cast<int32_t>(CfgGetItemValue(context, item::kdmPaperFreeSizeWidth));
  PageDescriptor *page = CfgFindPage(context, PageId::MVX_IDD_DIALOG_FREESIZE_INPUT);
  if (!page) return;
  const ControlDescriptor *lengthEdit = RulFindFreeSizeLimitControl(context, page, 1);
  const ControlDescriptor *widthEdit = RulFindFreeSizeLimitControl(context, page, 0);
  if (!lengthEdit || !widthEdit) return;
  // Each dot size is converted to display units, then clamped to its edit's range.
  const uint32_t ld = ClampToControl(context, lengthEdit, length, CfgItemDotsToDisplayUnits(context, 0, length));
  const uint32_t wd = ClampToControl(context, widthEdit, width, CfgItemDotsToDisplayUnits(context, 0, width));
  if (ld != inchLength) CfgSetItemValue(context, kInchLength, ld);
  if (wd != inchWidth) CfgSetItemValue(context, kInchWidth, wd);
}

uint32_t RulFreeSizeOnEvent(SettingsContext *context, uint32_t event, void *argument, void *) {
  auto *arg = static_cast<uint64_t *>(argument);
  // Every event from the edit-value query through the device-mode from-items event, plus the
  // applied event, is reported as handled, but acts only while inch entry is active; the ids must
  // stay contiguous.
  if (InRange(event, kEventEditValueQuery, kEventDevmodeSizeFromItems) || event == kEventEditValueApplied) {
    if (IsInchEntry(context)) OnInchEntryEvent(context, event, arg);
    return 1;
  }
  switch (event) {
    case kEventControlRangeQuery: {
      int32_t hi = 0, lo = 0;
      if (arg && RulGetFreeSizeControlLimits(context, ControlOf(arg), &hi, &lo)) {
        // The limits are sign-extended into arg[1] (maximum) and arg[2] (minimum), and arg[3] is
        // set to 1 only when they were found.
        arg[1] = static_cast<uint64_t>(static_cast<int64_t>(hi));
        arg[2] = static_cast<uint64_t>(static_cast<int64_t>(lo));
        arg[3] = 1;
      }
      return 1;
    }
    case kEventBeforeControlActions:
      // melvgr's module does not answer it.
      if (CfgGetBuildVariant() == CoreVariant::Gr) return 0;
      if (arg) BeforeControlActions(context, arg);
      return 1;
    case kEventDimensionEditQuery: {
      const ControlDescriptor *control = ControlOf(arg);
      // arg[1] becomes 1 only for a dimension edit; otherwise it is left as given.
      if (arg && control && IsDimensionEdit(control->id)) arg[1] = 1;
      return 1;
    }
    default:
      return 0;
  }
}

int CfgGetControlRangeUnits(SettingsContext *context, const ControlDescriptor *control, uint32_t *minimum,
                            uint32_t *maximum) {
  if (!control || !minimum || !maximum) return 0;
  int32_t lo = 0, hi = 0;
  // Free-size limits win and are converted to display units; otherwise the node range is used.
  if (RulGetFreeSizeControlLimits(context, control, &hi, &lo)) {
    *minimum = CfgItemDotsToDisplayUnits(context, 0, lo);
    *maximum = CfgItemDotsToDisplayUnits(context, 0, hi);
    return 1;
  }
  return CfgGetControlNodeRangeUnits(context, control, minimum, maximum);
}

int CfgGetControlNodeRangeUnits(SettingsContext *context, const ControlDescriptor *control, uint32_t *minimum,
                                uint32_t *maximum) {
  if (!control || !minimum || !maximum) return 0;
  int32_t lo = 0, hi = 0;
  if (!RulGetControlNodeRange(context, control, &lo, &hi)) return 0;
  // Negative node bounds count as 0 before the dots are converted to the display unit.
  CfgDotRangeToUnits(CfgDisplayUnit(context), lo < 0 ? 0u : static_cast<uint32_t>(lo),
                     hi < 0 ? 0u : static_cast<uint32_t>(hi), minimum, maximum);
  return 1;
}
