// Feature module 4 of melvui: the commands that bind the input dialog to
// the paper or print size, turn sizes upright and take a user size's tray,
// the unit dialog's conversion of the custom paper size between its dot
// and inch fields, and the limits of the width and length controls.
#include "ui64/features/options/free_size_module.hpp"

#include <utility>

#include "core/description/image_queries.hpp"
#include "core/description/node_queries.hpp"
#include "core/dialog_ids.hpp"
#include "core/dialogs.hpp"
#include "core/free_size_module.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_names.hpp"
#include "core/units.hpp"
#include "core/user_lists.hpp"
#include "plat/dialog.h"
#include "ui64/features/options/free_size_pages.hpp"
#include "ui64/services/settings/ui_item_operations.hpp"

namespace item = melv::item;

namespace {

constexpr uint32_t kCustomPaper = 256;  // dmPaperSize of the custom paper size

// The input dialog's controls; those the model gives no name are ControlId{n}.
struct ControlBinding {
  // Bind stops at a row whose control is zero, so each table's empty last row is what ends it.
  ControlId control;
  uint16_t item;
};

// Bind points every listed input-dialog control at its item's descriptor. The three length edits
// and three length spins share one item, and so do the width ones, so a value entered in any of
// them lands in the same item.
constexpr ControlBinding kPaperBindings[] = {
    {ControlId::MVX_IDC_FREE_EDIT_LENGTH1, item::kdmPaperFreeSizeLength},
    {ControlId::MVX_IDC_FREE_EDIT_LENGTH2, item::kdmPaperFreeSizeLength},
    {ControlId::MVX_IDC_FREE_EDIT_LENGTH3, item::kdmPaperFreeSizeLength},
    {ControlId::MVX_IDC_FREE_SPIN_LENGTH1, item::kdmPaperFreeSizeLength},
    {ControlId::MVX_IDC_FREE_SPIN_LENGTH2, item::kdmPaperFreeSizeLength},
    {ControlId::MVX_IDC_FREE_SPIN_LENGTH3, item::kdmPaperFreeSizeLength},
    {ControlId::MVX_IDC_FREE_EDIT_WIDTH1, item::kdmPaperFreeSizeWidth},
    {ControlId::MVX_IDC_FREE_EDIT_WIDTH2, item::kdmPaperFreeSizeWidth},
    {ControlId::MVX_IDC_FREE_EDIT_WIDTH3, item::kdmPaperFreeSizeWidth},
    {ControlId::MVX_IDC_FREE_SPIN_WIDTH1, item::kdmPaperFreeSizeWidth},
    {ControlId::MVX_IDC_FREE_SPIN_WIDTH2, item::kdmPaperFreeSizeWidth},
    {ControlId::MVX_IDC_FREE_SPIN_WIDTH3, item::kdmPaperFreeSizeWidth},
    {ControlId::MVX_IDC_FREE_CHOICE_SOURCETRAY, item::kdmPaperFreeSizeTray},
    {ControlId{2701}, item::kdmPaperFreeSizeOrient},
    {ControlId{2702}, item::kdmPaperFreeSizeOrient},
    {ControlId{3073}, item::wdmPaperFreeSizeOrient2},
    {ControlId{3074}, item::wdmPaperFreeSizeOrient2},
    {},
};
// These are the same controls as kPaperBindings, bound to the print-size items instead. Whichever
// bind command ran last decides which size the input dialog edits.
constexpr ControlBinding kPrintBindings[] = {
    {ControlId::MVX_IDC_FREE_EDIT_LENGTH1, item::kdmPrintFreeSizeLength},
    {ControlId::MVX_IDC_FREE_EDIT_LENGTH2, item::kdmPrintFreeSizeLength},
    {ControlId::MVX_IDC_FREE_EDIT_LENGTH3, item::kdmPrintFreeSizeLength},
    {ControlId::MVX_IDC_FREE_SPIN_LENGTH1, item::kdmPrintFreeSizeLength},
    {ControlId::MVX_IDC_FREE_SPIN_LENGTH2, item::kdmPrintFreeSizeLength},
    {ControlId::MVX_IDC_FREE_SPIN_LENGTH3, item::kdmPrintFreeSizeLength},
    {ControlId::MVX_IDC_FREE_EDIT_WIDTH1, item::kdmPrintFreeSizeWidth},
    {ControlId::MVX_IDC_FREE_EDIT_WIDTH2, item::kdmPrintFreeSizeWidth},
    {ControlId::MVX_IDC_FREE_EDIT_WIDTH3, item::kdmPrintFreeSizeWidth},
    {ControlId::MVX_IDC_FREE_SPIN_WIDTH1, item::kdmPrintFreeSizeWidth},
    {ControlId::MVX_IDC_FREE_SPIN_WIDTH2, item::kdmPrintFreeSizeWidth},
    {ControlId::MVX_IDC_FREE_SPIN_WIDTH3, item::kdmPrintFreeSizeWidth},
    {ControlId::MVX_IDC_FREE_CHOICE_SOURCETRAY, item::kdmPrintFreeSizeTray},
    {ControlId{2701}, item::kdmPrintFreeSizeOrient},
    {ControlId{2702}, item::kdmPrintFreeSizeOrient},
    {ControlId{3073}, item::wdmPrintFreeSizeOrient2},
    {ControlId{3074}, item::wdmPrintFreeSizeOrient2},
    {},
};

// Length before width: the slot's, the custom paper's, the print size's.
struct SizePair {
  uint16_t length;
  uint16_t width;
};
// The {0, 0} row ends SwapToPortrait's loop. The first row is the slot's pair, and SwapToPortrait
// recognises it by its position, so it must stay first.
constexpr SizePair kSwapPairs[] = {
    {item::wdmFreeSizeLength, item::wdmFreeSizeWidth},
    {item::kdmPaperFreeSizeLength, item::kdmPaperFreeSizeWidth},
    {item::kdmPrintFreeSizeLength, item::kdmPrintFreeSizeWidth},
    {0, 0},
};

// Nothing is bound when the input page is not found, and controls the page lacks are skipped while
// the other rows still apply.
void Bind(SettingsContext *context, const ControlBinding *rows) {
  PageDescriptor *page = CfgFindPage(context, PageId::MVX_IDD_DIALOG_FREESIZE_INPUT);
  if (!page) return;
  for (; rows->control; ++rows)
    if (ControlDescriptor *control = CfgFindControlById(context, page, rows->control))
      control->item = CfgFindDescriptor(context, rows->item);
}

int32_t Signed(SettingsContext *context, uint16_t id) {
  // This reads the item's low 32 bits as signed: a stored 0xFFFFFFFF becomes -1, so the
  // comparisons in SwapIfShorter and PgIsFreeSizeLimitValue are signed.
  return static_cast<int32_t>(static_cast<uint32_t>(CfgGetItemValue(context, id)));
}

void Write(SettingsContext *context, uint16_t id, int32_t value) {
  // The value is sign-extended before it is stored, so -1 is written as all ones, and Signed reads
  // it back as -1.
  CfgSetItemValue(context, id, static_cast<uint64_t>(static_cast<int64_t>(value)));
}

// Only a length strictly shorter than its width turns round; equal sides
// stay as they are.
bool SwapIfShorter(SettingsContext *context, uint16_t length, uint16_t width) {
  // For example, length 2000 and width 3000 become length 3000 and width 2000, and true is
  // returned. With 3000 and 2000, or 2500 and 2500, nothing is written.
  const int32_t l = Signed(context, length), w = Signed(context, width);
  if (l >= w) return false;
  Write(context, length, w);
  Write(context, width, l);
  return true;
}

void SwapToPortrait(SettingsContext *context) {
  // Each pair is turned on its own. Only when the slot's pair actually swaps is the slot written
  // back, so the list's current slot keeps the upright size.
  for (const SizePair *pair = kSwapPairs; pair->length; ++pair) {
    const bool swapped = SwapIfShorter(context, pair->length, pair->width);
    if (swapped && pair == kSwapPairs) CfgItemsToFreeSizeSlot(context, PgCurrentFreeSizeSlot(context));
  }
  // When the size is typed in inches, the inch copies are turned by the same rule, from their own
  // values, so they stay in step with the dot values.
  if (PgIsInchFreeSizeEntry(context)) SwapIfShorter(context, item::kdmPaperINCHLength, item::kdmPaperINCHWidth);
}

// Clamping takes the maximum first, so an empty range ends at its minimum.
uint32_t Clamp(uint32_t value, uint32_t minimum, uint32_t maximum) {
  // For example, value 50 with minimum 100 and maximum 80 stays 50 after the maximum step and is
  // then raised to 100.
  if (value > maximum) value = maximum;
  if (value < minimum) value = minimum;
  return value;
}

// Dots of the custom paper size into its inch field (hundredths of an
// inch). A value that is the node's own stays exact; another goes through
// tenths of a millimetre, as the metric field showed it.
void DotsToInchField(SettingsContext *context, PageDescriptor *input, uint16_t dotsItem, uint16_t inchItem,
                     int length) {
  const int32_t dots = Signed(context, dotsItem);
  uint32_t inch = 0;
  if (PgIsFreeSizeLimitValue(context, dots, length)) {
    inch = CfgItemDotsToDisplayUnits(context, 0, dots);
  } else {
    // Negative dots count as 0 before the conversion, so the unsigned conversion never sees a
    // negative value.
    const uint32_t tenths = CfgDotsToUnits(kUnitMetric, dots < 0 ? 0u : static_cast<uint32_t>(dots), kDeviceDpi);
    inch = CfgTenthMmToHundredthInch(tenths);
    uint32_t minimum = 0, maximum = 0;
    // When no range is found, the converted value is stored unclamped.
    if (PgGetFreeSizeRange(context, input, RulFindFreeSizeLimitControl(context, input, length), &minimum, &maximum))
      inch = Clamp(inch, minimum, maximum);
  }
  CfgSetItemValue(context, inchItem, inch);
}

// The inch field back into dots (even, through tenths of a millimetre
// rounded up), unless the dots already hold the node's own value.
void InchFieldToDots(SettingsContext *context, PageDescriptor *input, uint16_t inchItem, uint16_t dotsItem,
                     int length) {
  // Returning here keeps the node's own value exact rather than sending it through two rounded
  // conversions.
  if (PgIsFreeSizeLimitValue(context, Signed(context, dotsItem), length)) return;
  const uint32_t tenths = CfgHundredthInchToTenthMm(static_cast<uint32_t>(CfgGetItemValue(context, inchItem)));
  uint32_t dots = CfgUnitsToDots(kUnitMetric, tenths, kDeviceDpi);
  uint32_t minimum = 0, maximum = 0;
  // The range's bounds go through the same metric conversion as the value, so the clamp compares
  // dots with dots.
  if (PgGetFreeSizeRange(context, input, RulFindFreeSizeLimitControl(context, input, length), &minimum, &maximum))
    dots = Clamp(dots, CfgUnitsToDots(kUnitMetric, minimum, kDeviceDpi),
                 CfgUnitsToDots(kUnitMetric, maximum, kDeviceDpi));
  CfgSetItemValue(context, dotsItem, dots);
}

// The unit dialog's OK: when the unit changed while the custom paper size
// is entered, the field of the new unit is made from the other one.
void UnitChanged(SettingsContext *context) {
  const auto unit = static_cast<uint8_t>(CfgGetItemValue(context, item::kdmDspUnit));
  // kdmDspUnit holds the unit just chosen and wdmDspUnit the last one handled. Storing the new
  // unit first means a later OK with no change returns at once.
  if (static_cast<uint8_t>(CfgGetItemValue(context, item::wdmDspUnit)) == unit) return;
  CfgSetItemValue(context, item::wdmDspUnit, unit);
  // Only the custom paper size with input type 1 has its fields converted; any other size just
  // records the new unit.
  if (CfgGetItemValue(context, item::dmPaperSize) != kCustomPaper) return;
  if (CfgGetItemValue(context, item::wdmInputFreeSizeType) != 1) return;
  PageDescriptor *input = CfgFindPage(context, PageId::MVX_IDD_DIALOG_FREESIZE_INPUT);
  // A non-zero unit rebuilds the inch fields from the dots, and unit 0 rebuilds the dots from the
  // inch fields. Length passes 1 and width passes 0, which selects the limit control for each.
  if (unit != 0) {
    DotsToInchField(context, input, item::kdmPaperFreeSizeLength, item::kdmPaperINCHLength, 1);
    DotsToInchField(context, input, item::kdmPaperFreeSizeWidth, item::kdmPaperINCHWidth, 0);
  } else {
    InchFieldToDots(context, input, item::kdmPaperINCHLength, item::kdmPaperFreeSizeLength, 1);
    InchFieldToDots(context, input, item::kdmPaperINCHWidth, item::kdmPaperFreeSizeWidth, 0);
  }
}

}  // namespace

bool PgIsInchFreeSizeEntry(SettingsContext *context) {
  // SwapToPortrait and the input page's tray and orientation handling check this before touching
  // the inch fields.
  return CfgIsUserPaperWithDspUnit(context) && CfgGetItemValue(context, item::wdmInputFreeSizeType) == 1;
}

int PgCurrentFreeSizeSlot(SettingsContext *context) {
  // With no context or work area the slot is 0. A stored slot outside 0 to the maximum minus one,
  // such as -1 or 10 with a maximum of 10, also gives 0, so callers can index slots without a
  // check of their own.
  const int32_t slot = context && context->work ? context->work->lists.currentFreeSize : 0;
  return slot >= 0 && slot < UisGetFreeSizeMax(context) ? slot : 0;
}

uint32_t PgFreeSizeOnCommand(SettingsContext *context, uint16_t command, void *) {
  if (!context || !context->work) return 0;
  // Each known command returns 1 whether or not anything changed. An unknown command, or a missing
  // work area, returns 0.
  switch (command) {
    case kCommandBindPaperSizeInput: Bind(context, kPaperBindings); return 1;
    case kCommandBindPrintSizeInput: Bind(context, kPrintBindings); return 1;
    case kCommandTurnSizesUpright: SwapToPortrait(context); return 1;
    // Both tray commands pass the size item's current value and 1 to UisApplyFreeSizeTray; they
    // differ only in which size item they read.
    case kCommandTakePaperSlotTray:
      UisApplyFreeSizeTray(context, static_cast<uint32_t>(CfgGetItemValue(context, item::dmPaperSize)), 1);
      return 1;
    case kCommandTakeOutputSlotTray:
      UisApplyFreeSizeTray(context, static_cast<uint32_t>(CfgGetItemValue(context, item::kdmOutPaperSize)), 1);
      return 1;
    case kCommandStoreFreeSizeSlot: CfgItemsToFreeSizeSlot(context, PgCurrentFreeSizeSlot(context)); return 1;
    default: return 0;
  }
}

intptr_t PgFreeSizeOnControl(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                             uint32_t message, uintptr_t first, intptr_t second, void *) {
  if (!context || !context->work || !page) return 0;
  switch (page->id) {
    // The list and input pages receive a null control too, and return 0 for it.
    case PageId::MVX_IDD_DIALOG_FREESIZE: return PgFreeSizeListPage(context, page, control, message, first, second);
    case PageId::MVX_IDD_DIALOG_FREESIZE_INPUT: return PgFreeSizeInputPage(context, page, control, message, first, second);
    case PageId::MVX_IDD_DIALOG_UNIT:
      // The dialog's own OK handling follows.
      if (!control && message == WM_COMMAND && LOWORD(first) == IDOK) UnitChanged(context);
      // This returns 0 even after converting, so the fields are already updated when the dialog's
      // own OK handling runs.
      return 0;
    default: return 0;
  }
}

int PgGetFreeSizeLimits(SettingsContext *context, const PageDescriptor *page, const ControlDescriptor *control,
                        int32_t *maximum, int32_t *minimum) {
  if (!page) return 0;
  // The rules side takes only the page's id, so the same control on another page gets that page's
  // limits.
  return RulGetFreeSizePageLimits(context, page->id, control, maximum, minimum);
}

int PgGetFreeSizeRange(SettingsContext *context, const PageDescriptor *page, const ControlDescriptor *control,
                       uint32_t *minimum, uint32_t *maximum) {
  // The control and both outputs are required. The custom-size limits win over the node's range,
  // and both bounds are converted from dots with the item's display conversion.
  if (!control || !minimum || !maximum) return 0;
  int32_t hi = 0, lo = 0;
  if (PgGetFreeSizeLimits(context, page, control, &hi, &lo)) {
    *minimum = CfgItemDotsToDisplayUnits(context, 0, lo);
    *maximum = CfgItemDotsToDisplayUnits(context, 0, hi);
    return 1;
  }
  // This fallback covers controls without custom-size limits; its answer decides whether
  // DotsToInchField and InchFieldToDots clamp at all.
  return CfgGetControlNodeRangeUnits(context, control, minimum, maximum);
}

bool PgIsFreeSizeLimitValue(SettingsContext *context, int32_t dots, int length) {
  PageDescriptor *input = CfgFindPage(context, PageId::MVX_IDD_DIALOG_FREESIZE_INPUT);
  const ControlDescriptor *control = RulFindFreeSizeLimitControl(context, input, length);
  int32_t lo = 0, hi = 0;
  // lo and hi only show that the node has a range; their values are not used. A missing input page
  // or limit control also gives false.
  if (!control || !RulGetControlNodeRange(context, control, &lo, &hi)) return false;
  // The node's current value is read as signed 32 bits and must match the dots exactly.
  return static_cast<int32_t>(RulGetNodeValue(RulGetControlNode(context, control))) == dots;
}
