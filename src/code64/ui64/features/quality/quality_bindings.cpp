// The binding table of the user quality dialogs and the rebinding of their
// controls and of the colour-balance sample by object kind.
#include "ui64/features/quality/quality_bindings.hpp"

#include "core/control_extra.hpp"
#include "core/dialog_ids.hpp"
#include "core/dialogs.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "ui64/refresh/page_refresh.hpp"

namespace item = melv::item;

namespace {

// Both pages hold the intent choice, so PgBindIntentChoice rebinds it on each; a page missing from
// the context is skipped inside Bind.
constexpr PageId kIntentPages[] = {PageId::MVX_IDD_DIALOG_USER_PQC, PageId::MVX_IDD_DIALOG_USER_ICMMODE};

// Builds a row from one stem by token pasting, e.g. MELV_ROW(page, control, Brightness) gives
// {page, control, {kdmBrightness, wdmBrightnessText, wdmBrightnessLine, wdmBrightnessImage}}; rows
// whose item names do not follow that pattern are written out in full.
#define MELV_ROW(page, control, x) \
  {page, control, {item::kdm##x, item::wdm##x##Text, item::wdm##x##Line, item::wdm##x##Image}}

// Scanned until the trailing zero row, whose page is zero, so no real row may have a zero page. A
// control may appear on several pages, and every item column follows the QualityItemSet order:
// common, text, line, image.
constexpr QualityBindingRow kBindings[] = {
    MELV_ROW(PageId::MVX_IDD_DIALOG_USER_PQC, ControlId::MVX_IDC_USER_QUALITY_CHOICE_DITHERING, DitherType),
    {PageId::MVX_IDD_DIALOG_USER_PQC,
     ControlId::MVX_IDC_USER_QUALITY_CHOICE_ICMMODE,
     {item::kdmColorMatchingMode, item::wdmColorMatchingText, item::wdmColorMatchingLine, item::wdmColorMatchingImage}},
    MELV_ROW(PageId::MVX_IDD_DIALOG_USER_PQC, ControlId::MVX_IDC_USER_QUALITY_CHOICE_GLAYMODE, ColorMode),
    MELV_ROW(PageId::MVX_IDD_DIALOG_USER_PQC, ControlId::MVX_IDC_ICM_CHOICE_INTENT, ICMIntent),
    {PageId::MVX_IDD_DIALOG_USER_PQC,
     ControlId::MVX_IDC_USER_OTHERS_CHOICE_COLORREVISION,
     {item::kdmQualityFuncColorRevision, item::wdmQualityFuncTextColorRevision, item::wdmQualityFuncLineColorRevision,
      item::wdmQualityFuncImageColorRevision}},
    MELV_ROW(PageId::MVX_IDD_DIALOG_USER_BALANCE, ControlId::MVX_IDC_USER_QUALITY_SCROLLBAR_BRIGHTNESS, Brightness),
    MELV_ROW(PageId::MVX_IDD_DIALOG_USER_BALANCE, ControlId::MVX_IDC_USER_QUALITY_EDIT_BRIGHTNESS, Brightness),
    MELV_ROW(PageId::MVX_IDD_DIALOG_USER_BALANCE, ControlId::MVX_IDC_USER_QUALITY_SCROLLBAR_CONTRAST, Contrast),
    MELV_ROW(PageId::MVX_IDD_DIALOG_USER_BALANCE, ControlId::MVX_IDC_USER_QUALITY_EDIT_CONTRAST, Contrast),
    MELV_ROW(PageId::MVX_IDD_DIALOG_USER_BALANCE, ControlId::MVX_IDC_USER_QUALITY_SCROLLBAR_SATURATION, Saturation),
    MELV_ROW(PageId::MVX_IDD_DIALOG_USER_BALANCE, ControlId::MVX_IDC_USER_QUALITY_EDIT_SATURATION, Saturation),
    MELV_ROW(PageId::MVX_IDD_DIALOG_USER_BALANCE, ControlId::MVX_IDC_USER_QUALITY_SCROLLBAR_COLORBALANCER,
             ColorBalanceR),
    MELV_ROW(PageId::MVX_IDD_DIALOG_USER_BALANCE, ControlId::MVX_IDC_USER_QUALITY_EDIT_COLORBALANCER, ColorBalanceR),
    MELV_ROW(PageId::MVX_IDD_DIALOG_USER_BALANCE, ControlId::MVX_IDC_USER_QUALITY_SCROLLBAR_COLORBALANCEG,
             ColorBalanceG),
    MELV_ROW(PageId::MVX_IDD_DIALOG_USER_BALANCE, ControlId::MVX_IDC_USER_QUALITY_EDIT_COLORBALANCEG, ColorBalanceG),
    MELV_ROW(PageId::MVX_IDD_DIALOG_USER_BALANCE, ControlId::MVX_IDC_USER_QUALITY_SCROLLBAR_COLORBALANCEB,
             ColorBalanceB),
    MELV_ROW(PageId::MVX_IDD_DIALOG_USER_BALANCE, ControlId::MVX_IDC_USER_QUALITY_EDIT_COLORBALANCEB, ColorBalanceB),
    {PageId::MVX_IDD_DIALOG_USER_ICMMODE,
     ControlId::MVX_IDC_USER_QUALITY_CHOICE_ICMMODE,
     {item::kdmColorMatchingMode, item::wdmColorMatchingText, item::wdmColorMatchingLine, item::wdmColorMatchingImage}},
    MELV_ROW(PageId::MVX_IDD_DIALOG_USER_ICMMODE, ControlId::MVX_IDC_ICM_CHOICE_INTENT, ICMIntent),
    {},
};

#undef MELV_ROW

// The sample's six balance items in the order of its list, by their rows.
constexpr ControlId kSampleRows[6] = {
    ControlId::MVX_IDC_USER_QUALITY_SCROLLBAR_BRIGHTNESS,    ControlId::MVX_IDC_USER_QUALITY_SCROLLBAR_CONTRAST,
    ControlId::MVX_IDC_USER_QUALITY_SCROLLBAR_SATURATION,    ControlId::MVX_IDC_USER_QUALITY_SCROLLBAR_COLORBALANCER,
    ControlId::MVX_IDC_USER_QUALITY_SCROLLBAR_COLORBALANCEG, ControlId::MVX_IDC_USER_QUALITY_SCROLLBAR_COLORBALANCEB};

// Linear scan that returns the first row matching both page and control, or nullptr when none
// does.
const QualityBindingRow *RowOf(PageId page, ControlId control) {
  for (const QualityBindingRow *row = kBindings; row->page; ++row)
    if (row->page == page && row->control == control) return row;
  return nullptr;
}

// Each lookup runs only when the previous one succeeded, so a missing page, control or descriptor
// leaves the control's binding as it was and marks nothing changed.
void Bind(SettingsContext *context, PageId pageId, ControlId controlId, uint16_t itemId) {
  PageDescriptor *page = CfgFindPage(context, pageId);
  ControlDescriptor *control = page ? CfgFindControlById(context, page, controlId) : nullptr;
  ItemDescriptor *descriptor = control ? CfgFindDescriptor(context, itemId) : nullptr;
  if (!descriptor) return;
  // The item is marked changed after the new descriptor is attached, so the mark applies to the
  // item the control now shows.
  control->item = descriptor;
  CfgMarkItemChanged(context, descriptor);
}

}  // namespace

// Returns the static table itself; callers walk it to the zero row.
const QualityBindingRow *PgGetQualityBindings() { return kBindings; }

// With no context or no pages nothing is bound, and the sample is not touched either.
void PgBindQualityItems(SettingsContext *context, QualityItemSet set) {
  if (!context || !context->pages) return;
  // The set's enum value is the column index into items, e.g. kLine gives items[2].
  const auto n = static_cast<int>(set);
  for (const QualityBindingRow *row = kBindings; row->page; ++row)
    Bind(context, row->page, row->control, row->items[n]);
  // Each kSampleRows control must have a row on the balance page, because RowOf's result is
  // dereferenced without a check; when there is no sample list, only the controls are rebound.
  if (ExtraDependentItems *sample = UiGetBalanceItemList(context))
    for (int i = 0; i < 6; ++i) sample->items[i] = RowOf(PageId::MVX_IDD_DIALOG_USER_BALANCE, kSampleRows[i])->items[n];
}

// Returns at once while kdmAdjustMode is 0, leaving the intent choice as the table binding set it.
void PgBindIntentChoice(SettingsContext *context) {
  if (!context || !context->pages || CfgGetItemValue(context, item::kdmAdjustMode) == 0) return;
  const uint64_t type = CfgGetItemValue(context, item::kdmICMType);
  const uint64_t object = CfgGetItemValue(context, item::kdmAdjustObject);
  uint16_t intent = 0;
  // For types 1 and 2 the per-object intent ids must be consecutive from wdmICMIntentText in
  // object order; e.g. object 2 gives wdmICMIntentText + 2.
  if (type == 0) intent = item::kdmICMIntent;
  else if ((type == 1 || type == 2) && object <= 2) intent = static_cast<uint16_t>(item::wdmICMIntentText + object);
  // Any other type, or an object above 2, leaves intent at 0, and nothing is rebound.
  if (!intent) return;
  for (const PageId page : kIntentPages) Bind(context, page, ControlId::MVX_IDC_ICM_CHOICE_INTENT, intent);
}
