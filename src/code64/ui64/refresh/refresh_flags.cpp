// What the page initialisation derives before it binds the controls: which
// item changes rebuild which controls (the items' update masks and the
// controls' flags), the flags some controls get by id, and the bindings
// several pages share (one item behind the preset choices and name edits
// of every page, aliases naming the same bytes, writable copies of the
// item lists of two pictures).
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <iterator>

#include "core/dialog_ids.hpp"
#include "core/dialogs.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "ui64/controls/control_extra.hpp"
#include "ui64/controls/control_kinds.hpp"
#include "ui64/refresh/page_refresh.hpp"

namespace item = melv::item;

namespace {

// --- Item update classes ---

// Items whose change rebuilds the staple, punch and Z-fold choices.
constexpr uint16_t kPaperClassItems[] = {
    item::dmOrientation, item::dmPaperSize, item::dmDefaultSource, item::kdmOutPaperSize, item::kdmMediaType,
    item::kdmFuncSelectScale, item::kdmFuncSelectNup, item::kdmFuncSelectDuplex, item::kdmFuncSelectFold,
    item::kdmNUPPOSTKind, item::kdmDuplexType, item::kdmPrnMethod, item::kdmFoldType, item::kdmMemoryType,
    item::kdmSourceOptionTypeDuplex, item::kdmSourceOptionTypeLCT1, item::kdmSourceOptionTypeBank,
    item::kdmSourceOptionTypeManual, item::kdmSourceOptionType1Step, item::kdmOutputOptionTypeOutside,
    item::kdmOutputOptionTypeMailbox1, item::kdmOutputOptionTypeFin1000, item::kdmOutputOptionTypeUpperBin,
    item::kdmOutputOptionTypeMailbox2, item::kdmOutputOptionTypeFin2000, item::kdmOutputOptionTypeFinBF,
    item::kdmOutputOptionTypeRemote, item::kdmOutputOptionTypeTelLine4, item::kdmOutputOptionTypeTelLine31,
    item::kdmOutputOptionTypeTelLine32, item::kdmOutputOptionTypeTelLine33, item::kdmOutputOptionTypeHDD,
    item::kdmOutputOption3TypeFoldingUnit};
// The tray orientation, paper and media items of every tray.
constexpr uint16_t kTrayItemsFirst = item::kdmTrayOrient0;
// The tray items form one contiguous id range from kdmTrayOrient0 through kdmTray32PaperExt3, and
// they are marked id by id.
constexpr uint16_t kTrayItemsLast = item::kdmTray32PaperExt3;
// The explicit list and the tray range hold 97 ids together. Adding or removing an item in either,
// or moving the tray ids, fails this check at compile time.
static_assert(std::size(kPaperClassItems) + (kTrayItemsLast - kTrayItemsFirst + 1) == 97);
// Items whose change also rebuilds the print-type choices.
constexpr uint16_t kOutputOptionClassItems[] = {item::kdmOutputOptionTypeRemote, item::kdmOutputOptionTypeHDD};

// Every update mask is reset to 0 first, so repeated initialisation gives the same masks.
void MarkItemClasses(SettingsContext *context) {
  ItemDescriptorTable *table = context->items;
  for (int16_t n = 0; table && n < table->count; ++n) table->rows[n].updateMask = 0;
  // Ids with no descriptor in this context are skipped.
  auto mark = [context](uint16_t id, uint32_t mask) {
    if (ItemDescriptor *descriptor = CfgFindDescriptor(context, id)) descriptor->updateMask |= mask;
  };
  for (uint16_t id : kPaperClassItems) mark(id, kPaperClassMask);
  for (uint32_t id = kTrayItemsFirst; id <= kTrayItemsLast; ++id) mark(static_cast<uint16_t>(id), kPaperClassMask);
  // This runs after the paper class, so these two items end with both classes. For example,
  // kdmOutputOptionTypeRemote gets kPaperClassMask, then kOutputOptionClassMask, which contains
  // it.
  for (uint16_t id : kOutputOptionClassItems) mark(id, kOutputOptionClassMask);
}

// --- Control flags by id ---

// Some of the controls listed have no name in the model: ControlId{n}.
struct FlagRule {
  // The control id to match.
  ControlId control;
  PageId page;  // 0: on every page
  // Bits to OR into the control's flags, or to store in place of them when assigned is set.
  uint32_t flags;
  bool assigned;  // replaces the flags the control table gave
};

// These bits are ORed into controls' flags by the rules below. The rebuild bits and kNoRuleRebuild
// come from page_refresh.hpp.
constexpr uint32_t kSaveAsNew = 0x2000000;
constexpr uint32_t kNoArrowSteps = 0x200000;
constexpr uint32_t kCapAt260 = 0x400000;
constexpr uint32_t kKeepBlanks = 0x800000;
constexpr uint32_t kPictureEntries = 0x8000000;
constexpr uint32_t kHiddenFunction = 0x20000000;

// Each rule is tried in table order against every control, and an empty page ({}) is 0, matching
// on every page. An assigned rule overwrites the flags from the control table, so the staple-type
// choice is left with only kRebuildStaple until MarkControlFlags adds kPictureEntries to it.
constexpr FlagRule kFlagRules[] = {
    {ControlId::MVX_IDC_FINISH_CHOICE_STAPLE_TYPE, {}, kRebuildStaple, true},
    {ControlId::MVX_IDC_FINISH_CHOICE_PUNCH_TYPE, {}, kRebuildPunch, true},
    {ControlId::MVX_IDC_FINISH_CHOICE_Z_FOLD_TYPE, {}, kRebuildZFold, true},
    {ControlId::MVX_IDC_PRESET_CHOICE_PRINTTYPE, {}, kRebuildPrintType, true},
    {ControlId::MVX_IDC_BASIC_CHOICE_PRINT_TYPE, {}, kRebuildPrintType, true},
    // The preset-save buttons act as the save-as-new button.
    {ControlId::MVX_IDC_BASIC_BUTTON_PRESET_SAVE, {}, kSaveAsNew, false},
    {ControlId::MVX_IDC_EDIT_BUTTON_PRESET_SAVE, {}, kSaveAsNew, false},
    {ControlId::MVX_IDC_FINISH_BUTTON_PRESET_SAVE, {}, kSaveAsNew, false},
    {ControlId::MVX_IDC_OTHERS_BUTTON_PRESET_SAVE, {}, kSaveAsNew, false},
    {ControlId::MVX_IDC_CVRMARK_BUTTON_PRESET_SAVE, {}, kSaveAsNew, false},
    {ControlId::MVX_IDC_MASTERPRINT_BUTTON_PRESET_SAVE, {}, kSaveAsNew, false},
    {ControlId::MVX_IDC_MASTERPRINT2_BUTTON_PRESET_SAVE, {}, kSaveAsNew, false},
    // Numeric edits the arrow keys do not step.
    {ControlId::MVX_IDC_USER_QUALITY_EDIT_BRIGHTNESS, {}, kNoArrowSteps, false},
    {ControlId::MVX_IDC_USER_QUALITY_EDIT_CONTRAST, {}, kNoArrowSteps, false},
    {ControlId::MVX_IDC_USER_QUALITY_EDIT_SATURATION, {}, kNoArrowSteps, false},
    {ControlId::MVX_IDC_USER_QUALITY_EDIT_COLORBALANCER, {}, kNoArrowSteps, false},
    {ControlId::MVX_IDC_USER_QUALITY_EDIT_COLORBALANCEG, {}, kNoArrowSteps, false},
    {ControlId::MVX_IDC_USER_QUALITY_EDIT_COLORBALANCEB, {}, kNoArrowSteps, false},
    {ControlId{2322}, {}, kNoArrowSteps, false},
    {ControlId{2325}, {}, kNoArrowSteps, false},
    {ControlId{2328}, {}, kNoArrowSteps, false},
    {ControlId{2344}, {}, kNoArrowSteps, false},
    {ControlId{2419}, {}, kNoArrowSteps, false},
    {ControlId{2421}, {}, kNoArrowSteps, false},
    {ControlId{2470}, {}, kNoArrowSteps, false},
    {ControlId{2602}, {}, kNoArrowSteps, false},
    {ControlId{2649}, {}, kNoArrowSteps, false},
    {ControlId{2935}, {}, kNoArrowSteps, false},
    {ControlId{2953}, {}, kNoArrowSteps, false},
    {ControlId{2956}, {}, kNoArrowSteps, false},
    {ControlId{2965}, {}, kNoArrowSteps, false},
    {ControlId::MVX_IDC_DENSITY_EDIT_TEXT, {}, kNoArrowSteps, false},
    {ControlId::MVX_IDC_DENSITY_EDIT_LINE, {}, kNoArrowSteps, false},
    {ControlId::MVX_IDC_DENSITY_EDIT_PHOTO, {}, kNoArrowSteps, false},
    // File-name edits.
    {ControlId::MVX_IDC_STAMP_IMAGE_EDIT_FILE, {}, kCapAt260, false},
    {ControlId::MVX_IDC_OVERLAY_EDIT_FILE, {}, kCapAt260, false},
    // Edits that keep leading and trailing blanks.
    {ControlId::MVX_IDC_PRINTTYPE_EDIT_NAME, {}, kKeepBlanks, false},
    {ControlId::MVX_IDC_PRINTTYPE_EDIT_OWNER, {}, kKeepBlanks, false},
    {ControlId::MVX_IDC_PRINTTYPE_EDIT_DOCUMENT, {}, kKeepBlanks, false},
    {ControlId::MVX_IDC_ADVANCED_EDIT_NETWORK_KEY, {}, kKeepBlanks, false},
    {ControlId::MVX_IDC_ATPASSWORD_EDIT_PASSWORD, {}, kKeepBlanks, false},
    {ControlId::MVX_IDC_NETWORK_KEY_EDIT_KEY, {}, kKeepBlanks, false},
    {ControlId::MVX_IDC_AUTHENTICATION_EDIT_USERNAME, {}, kKeepBlanks, false},
    {ControlId::MVX_IDC_AUTHENTICATION_EDIT_PASSWORD, {}, kKeepBlanks, false},
    {ControlId::MVX_IDC_PRINTTYPE_EDIT_NAME_HOLD, {}, kKeepBlanks, false},
    {ControlId::MVX_IDC_PRINTTYPE_EDIT_NAME_PRINT_AND_SAVE, {}, kKeepBlanks, false},
    {ControlId::MVX_IDC_PRINTTYPE_EDIT_NAME_SAVE, {}, kKeepBlanks, false},
    {ControlId::MVX_IDC_HF_EDIT_STR, PageId::MVX_IDD_DIALOG_INPUT_HFSTRING, kKeepBlanks, false},
};

// Owner-drawn picture lists (kind 47) whose entries are pictures.
constexpr ControlId kPictureEntryLists[] = {
    ControlId::MVX_IDC_EDIT_CHOICE_NUP_TYPE,      ControlId::MVX_IDC_EDIT_CHOICE_DUPLEX_TYPE,
    ControlId::MVX_IDC_FINISH_CHOICE_STAPLE_TYPE, ControlId::MVX_IDC_FINISH_CHOICE_PUNCH_TYPE,
    ControlId::MVX_IDC_FINISH_CHOICE_Z_FOLD_TYPE, ControlId{2941},
    ControlId::MVX_IDC_SAVE_USER_CHOICE_USER_TYPE};
// Lists (kinds 42-49) their feature modules fill, not rebuilt by the rules.
constexpr ControlId kModuleFilledLists[] = {
    ControlId::MVX_IDC_OPTION_CHOICE_OPTION,          ControlId::MVX_IDC_BASIC_CHOICE_PRESETNAME,
    ControlId::MVX_IDC_EDIT_CHOICE_PRESETNAME,        ControlId::MVX_IDC_FINISH_CHOICE_PRESETNAME,
    ControlId::MVX_IDC_MASTERPRINT_CHOICE_PRESETNAME, ControlId::MVX_IDC_MASTERPRINT2_CHOICE_PRESETNAME,
    ControlId::MVX_IDC_OTHERS_CHOICE_PRESETNAME,      ControlId::MVX_IDC_CVRMARK_CHOICE_PRESETNAME,
    ControlId::MVX_IDC_PRINTQUALITY_CHOICE_USER_TYPE, ControlId::MVX_IDC_TTF_CHOICE_DEVICEFONT};
// The hidden-function controls of the two version dialogs.
constexpr FlagRule kHiddenFunctionRules[] = {
    {ControlId::MVX_IDC_VERSION_STATIC_DRIVER_VERSION, PageId::MVX_IDD_DIALOG_VERSION, kHiddenFunction, false},
    {ControlId::MVX_IDC_VERSION2_BMP_BRAND, PageId::MVX_IDD_DIALOG_VERSION2, kHiddenFunction, false}};

// The same list-kind range as in page_refresh.cpp: kKindList through 49.
constexpr uint16_t kFirstListKind = kKindList, kLastListKind = 49;

// A linear membership test of a raw control id against a table of ids.
template <size_t N>
bool Lists(const ControlId (&ids)[N], uint16_t id) {
  for (ControlId listed : ids)
    if (listed == id) return true;
  return false;
}

// A rule with page 0 matches the id on every page.
bool Applies(const FlagRule &rule, const PageDescriptor &page, const ControlDescriptor &control) {
  return rule.control == control.id && (rule.page == 0 || rule.page == page.id);
}

void MarkControlFlags(SettingsContext *context) {
  // The hidden-function flags are given only when kdmPropertyType reads 0.
  const bool hiddenFunctions = CfgGetItemValue(context, item::kdmPropertyType) == 0;
  for (int16_t p = 0; p < context->pages->count; ++p) {
    PageDescriptor &page = context->pages->rows[p];
    for (int16_t n = 0; n < page.controlCount; ++n) {
      ControlDescriptor &control = page.controls[n];
      for (const FlagRule &rule : kFlagRules) {
        if (!Applies(rule, page, control)) continue;
        // Several matching rules combine in order, so an assigned rule drops any bits that earlier
        // rules set.
        control.flags = rule.assigned ? rule.flags : control.flags | rule.flags;
      }
      if (hiddenFunctions)
        for (const FlagRule &rule : kHiddenFunctionRules)
          if (Applies(rule, page, control)) control.flags |= rule.flags;
      // kPictureEntries needs both the picture-list kind and a listed id. A listed id of another
      // kind gets nothing.
      if (control.kind == kKindPictureList && Lists(kPictureEntryLists, control.id)) control.flags |= kPictureEntries;
      // NeedsWork reads kNoRuleRebuild and then leaves these lists alone when their rule
      // conditions change.
      if (control.kind >= kFirstListKind && control.kind <= kLastListKind && Lists(kModuleFilledLists, control.id))
        control.flags |= kNoRuleRebuild;
      // On the limitation page, any control with a lock message is flagged locked. HasReason
      // counts this as a reason for an indicator while the control is disabled.
      if (page.id == PageId::MVX_IDD_DIALOG_LIMITATION && control.lockMessage) control.lockFlags |= kLockFlagLocked;
    }
  }
}

// --- Shared bindings ---

// kdmPresetNo's values -1 to 15 as options 118 (no preset) to 134.
constexpr OptionListEntry kPresetSlotOptions[] = {
    {0xFFFFFFFFu, 118, 0}, {0, 119, 0},  {1, 120, 0},  {2, 121, 0},   {3, 122, 0},  {4, 123, 0},
    {5, 124, 0},           {6, 125, 0},  {7, 126, 0},  {8, 127, 0},   {9, 128, 0},  {10, 129, 0},
    {11, 130, 0},          {12, 131, 0}, {13, 132, 0}, {14, 133, 0},  {15, 134, 0}, {0, 0, 0}};

// Where to look for a control.
struct Place {
  PageId page;  // 0: the first control with the id in any page
  ControlId control;
};

// A named page that the context lacks gives null rather than a search of all pages. Page 0 passes
// a null page to CfgFindControlById.
ControlDescriptor *Find(SettingsContext *context, Place place) {
  PageDescriptor *page = place.page ? CfgFindPage(context, place.page) : nullptr;
  if (place.page && !page) return nullptr;
  return CfgFindControlById(context, page, place.control);
}

// The item is found through the control's name index, so it follows any name index a TakeNameIndex
// call gave that control.
ItemDescriptor *ItemOf(SettingsContext *context, Place place) {
  const ControlDescriptor *control = Find(context, place);
  return control ? CfgFindDescriptorByNameIndex(context, control->nameIndex) : nullptr;
}

// Every control with the id on every page takes the name index of source.
void TakeNameIndex(SettingsContext *context, PageId page, ControlId control, Place source) {
  // A missing source leaves every control unchanged. A nonzero page limits the change to that
  // page's controls.
  const ControlDescriptor *from = Find(context, source);
  if (!from) return;
  for (int16_t p = 0; p < context->pages->count; ++p) {
    PageDescriptor &row = context->pages->rows[p];
    if (page && row.id != page) continue;
    for (int16_t n = 0; n < row.controlCount; ++n)
      if (row.controls[n].id == control) row.controls[n].nameIndex = from->nameIndex;
  }
}

// The alias names the same bytes as the item it mirrors.
void TakeStorage(ItemDescriptor *alias, const ItemDescriptor *source) {
  // Only the size word and offset are copied, so the alias keeps its own id and state but reads
  // and writes the source's bytes. Null or identical descriptors are left alone.
  if (!alias || !source || alias == source) return;
  alias->sizeWord = source->sizeWord;
  alias->offset = source->offset;
}

// The basic page's choice is not listed here because it is the source whose name index the others
// take.
constexpr ControlId kPresetNameChoices[] = {
    ControlId::MVX_IDC_EDIT_CHOICE_PRESETNAME,        ControlId::MVX_IDC_FINISH_CHOICE_PRESETNAME,
    ControlId::MVX_IDC_MASTERPRINT_CHOICE_PRESETNAME, ControlId::MVX_IDC_MASTERPRINT2_CHOICE_PRESETNAME,
    ControlId::MVX_IDC_OTHERS_CHOICE_PRESETNAME,      ControlId::MVX_IDC_CVRMARK_CHOICE_PRESETNAME};
// All seven edits, the basic one included, get the storage of wdmPresetName.
constexpr ControlId kPresetNameEdits[] = {
    ControlId::MVX_IDC_BASIC_EDIT_NAME,        ControlId::MVX_IDC_EDIT_EDIT_NAME,
    ControlId::MVX_IDC_FINISH_EDIT_NAME,       ControlId::MVX_IDC_MASTERPRINT_EDIT_NAME,
    ControlId::MVX_IDC_MASTERPRINT2_EDIT_NAME, ControlId::MVX_IDC_OTHERS_EDIT_NAME,
    ControlId::MVX_IDC_CVRMARK_EDIT_NAME};

void BindPresetControls(SettingsContext *context) {
  // kdmPresetNo and the maintenance icon list's item share one option table, so both map slot -1
  // to option 118.
  if (ItemDescriptor *slot = CfgFindDescriptor(context, item::kdmPresetNo)) slot->side.options = kPresetSlotOptions;
  if (ItemDescriptor *icons = ItemOf(context, {PageId::MVX_IDD_MAINTENANCE, ControlId::MVX_IDC_MAINTENANCE_ICONLIST}))
    icons->side.options = kPresetSlotOptions;
  // Every preset-name choice, on whichever page, is bound to the item of the basic page's choice.
  for (ControlId id : kPresetNameChoices)
    TakeNameIndex(context, {}, id, {PageId::MVX_IDD_BASIC, ControlId::MVX_IDC_BASIC_CHOICE_PRESETNAME});
  // The preset bits of the maintenance name and help items are set to 4, and their other state
  // bits are kept.
  for (Place place : {Place{PageId::MVX_IDD_MAINTENANCE, ControlId::MVX_IDC_MAINTENANCE_EDIT_PRESETNAME},
                      Place{PageId::MVX_IDD_MAINTENANCE, ControlId::MVX_IDC_MAINTENANCE_EDIT_HELP}})
    if (ItemDescriptor *text = ItemOf(context, place))
      text->state = static_cast<uint16_t>((text->state & ~kStatePresetMask) | 0x4);
  const ItemDescriptor *name = CfgFindDescriptor(context, item::wdmPresetName);
  // Each edit is found on the first page where its id appears, and that edit's own item is turned
  // into an alias of the preset-name item.
  for (ControlId id : kPresetNameEdits) TakeStorage(ItemOf(context, {{}, id}), name);
  // The preset and save-preset pages' name and comment edits take the maintenance edits' name
  // indices, so they show the same items. The save-user name edit takes the user-quality name
  // edit's index in the same way.
  TakeNameIndex(context, PageId::MVX_IDD_PRESET, ControlId::MVX_IDC_PRESET_EDIT_PRESETNAME,
                {PageId::MVX_IDD_MAINTENANCE, ControlId::MVX_IDC_MAINTENANCE_EDIT_PRESETNAME});
  TakeNameIndex(context, PageId::MVX_IDD_DIALOG_SAVE_PRESET, ControlId::MVX_IDC_SAVE_PRESET_EDIT_PRESETNAME,
                {PageId::MVX_IDD_MAINTENANCE, ControlId::MVX_IDC_MAINTENANCE_EDIT_PRESETNAME});
  TakeNameIndex(context, PageId::MVX_IDD_DIALOG_SAVE_PRESET, ControlId::MVX_IDC_SAVE_PRESET_EDIT_COMMENT,
                {PageId::MVX_IDD_MAINTENANCE, ControlId::MVX_IDC_MAINTENANCE_EDIT_HELP});
  TakeNameIndex(context, PageId::MVX_IDD_DIALOG_SAVE_USER, ControlId::MVX_IDC_SAVE_USER_EDIT_NAME,
                {PageId::MVX_IDD_DIALOG_USER_PQC, ControlId::MVX_IDC_USER_QUALITY_EDIT_NAME});
}

// On each of the two font pages, the two font choices take the name indices of controls 2289 and
// 2290, or 2380 and 2382, on the same page.
void BindFontChoices(SettingsContext *context) {
  TakeNameIndex(context, PageId::MVX_IDD_DIALOG_USER_TTF, ControlId::MVX_IDC_TTF_CHOICE_TTF,
                {PageId::MVX_IDD_DIALOG_USER_TTF, ControlId{2289}});
  TakeNameIndex(context, PageId::MVX_IDD_DIALOG_USER_TTF, ControlId::MVX_IDC_TTF_CHOICE_DEVICEFONT,
                {PageId::MVX_IDD_DIALOG_USER_TTF, ControlId{2290}});
  TakeNameIndex(context, PageId::MVX_IDD_TTF, ControlId::MVX_IDC_TTF_CHOICE_TTF,
                {PageId::MVX_IDD_TTF, ControlId{2380}});
  TakeNameIndex(context, PageId::MVX_IDD_TTF, ControlId::MVX_IDC_TTF_CHOICE_DEVICEFONT,
                {PageId::MVX_IDD_TTF, ControlId{2382}});
}

struct AliasRow {
  // The item id whose size word and offset are overwritten.
  uint16_t alias;
  // The item id whose storage the alias takes.
  uint16_t source;
};
// Work items naming the bytes of the device-mode items they mirror.
constexpr AliasRow kWorkAliases[] = {{954, 92},   {955, 94},   {956, 120},  {957, 121},  {1097, 511},
                                     {1110, 522}, {1163, 343}, {1164, 343}, {1165, 347}, {1166, 347},
                                     {1167, 919}, {1168, 919}};
// The free-size edits and the edits whose items they share.
struct ControlPair {
  // The free-size dialog control whose item takes the storage.
  ControlId alias;
  // The control, found on any page, whose item supplies the storage.
  ControlId source;
};
// Each inch edit and spin shares the item bytes of its millimetre counterpart.
constexpr ControlPair kFreeSizeEdits[] = {
    {ControlId::MVX_IDC_FREESIZE_EDIT_LENGTH_INCH, ControlId::MVX_IDC_FREESIZE_EDIT_LENGTH_MM},
    {ControlId::MVX_IDC_FREESIZE_SPIN_LENGTH_INCH, ControlId::MVX_IDC_FREESIZE_SPIN_LENGTH_MM},
    {ControlId::MVX_IDC_FREESIZE_EDIT_WIDTH_INCH, ControlId::MVX_IDC_FREESIZE_EDIT_WIDTH_MM},
    {ControlId::MVX_IDC_FREESIZE_SPIN_WIDTH_INCH, ControlId::MVX_IDC_FREESIZE_SPIN_WIDTH_MM}};

// The inch controls are looked up on the free-size dialog only, and their sources on the first
// page holding the id. A row with a missing control on either side changes nothing.
void BindAliases(SettingsContext *context) {
  for (const ControlPair &row : kFreeSizeEdits)
    TakeStorage(ItemOf(context, {PageId::MVX_IDD_DIALOG_FREESIZE, row.alias}), ItemOf(context, {{}, row.source}));
  for (const AliasRow &row : kWorkAliases)
    TakeStorage(CfgFindDescriptor(context, row.alias), CfgFindDescriptor(context, row.source));
}

// --- Writable item lists ---

// The writable copies and the records they replace, put back when the
// copies are freed.
struct ItemListCopies {
  // A copy of the sample's dependent-items record, with its entries turned into item ids.
  ExtraDependentItems balance;
  // A copy of the preview record, with its entries turned into item ids.
  ExtraPreviewItems preview;
  // The records the copies replaced, put back into the controls' extra pointers when the copies
  // are freed.
  const void *balanceSource;
  const void *previewSource;
};

// Source lists hold name indices. This turns one into an item id, giving 0 for index 0 or when no
// descriptor is found.
uint16_t ItemIdOf(SettingsContext *context, uint16_t nameIndex) {
  const ItemDescriptor *descriptor =
      nameIndex ? CfgFindDescriptorByNameIndex(context, static_cast<int16_t>(nameIndex)) : nullptr;
  return descriptor ? descriptor->id : 0;
}

// Fallback ids for each colour-balance slot whose name index resolves to nothing.
constexpr uint16_t kBalanceItems[6] = {item::kdmBrightness,    item::kdmContrast,       item::kdmSaturation,
                                       item::kdmColorBalanceR, item::kdmColorBalanceG, item::kdmColorBalanceB};

// Calls each with every page and control of the context, in table order.
template <typename Each>
void ForEachControl(SettingsContext *context, Each each) {
  for (int16_t p = 0; p < context->pages->count; ++p) {
    PageDescriptor &page = context->pages->rows[p];
    for (int16_t n = 0; n < page.controlCount; ++n) each(page, page.controls[n]);
  }
}

void CopyItemLists(SettingsContext *context) {
  UiPageState &state = context->work->pages;
  // Copies are made once per context. UiFreeItemListCopies clears the pointer so they can be made
  // again.
  if (state.itemListCopies) return;
  ControlDescriptor *balance = Find(context, {PageId::MVX_IDD_DIALOG_USER_BALANCE, ControlId::MVX_IDC_USER_QUALITY_SAMPLE});
  ControlDescriptor *preview = Find(context, {PageId::MVX_IDD_BASIC, ControlId::MVX_IDC_BASIC_STATIC_PREVIEW});
  const auto *balanceSource = balance ? UiGetControlExtra<ExtraDependentItems>(balance) : nullptr;
  const auto *previewSource = preview ? UiGetControlExtra<ExtraPreviewItems>(preview) : nullptr;
  // If neither picture is found, nothing is allocated.
  if (!balanceSource && !previewSource) return;
  // One allocation holds both copies. The pointer is stored before the copies are filled, so
  // UiGetBalanceItemList and UiFreeItemListCopies can find it.
  auto *copies = static_cast<ItemListCopies *>(CfgAlloc(sizeof(ItemListCopies)));
  if (!copies) return;
  state.itemListCopies = copies;
  if (balanceSource) {
    copies->balance = *balanceSource;
    // Slots are filled one by one. For example, a sample whose third index resolves to nothing
    // gets kdmSaturation in that slot.
    for (int i = 0; i < 6; ++i) {
      const uint16_t id = ItemIdOf(context, balanceSource->items[i]);
      copies->balance.items[i] = id ? id : kBalanceItems[i];
    }
    copies->balanceSource = balanceSource;
    // Only this one sample control is pointed at the balance copy.
    balance->extra = &copies->balance;
  }
  if (previewSource) {
    copies->preview = *previewSource;
    // Every preview slot gets its resolved id, or 0 when unresolved, and AnyChanged later skips
    // the zeros.
    for (int i = 0; i < ExtraPreviewItems::kSlots; ++i) copies->preview.items[i] = ItemIdOf(context, previewSource->items[i]);
    // Slot 1 is always wdmWmFontName, whatever the source held.
    copies->preview.items[1] = item::wdmWmFontName;
    copies->previewSource = previewSource;
    // The preview on any page and the two icon lists on the preset and maintenance pages all point
    // at one shared copy.
    ForEachControl(context, [copies](PageDescriptor &page, ControlDescriptor &control) {
      const bool iconList =
          (page.id == PageId::MVX_IDD_PRESET && control.id == ControlId::MVX_IDC_PRESET_ICONLIST) ||
          (page.id == PageId::MVX_IDD_MAINTENANCE && control.id == ControlId::MVX_IDC_MAINTENANCE_ICONLIST);
      if (iconList || control.id == ControlId::MVX_IDC_BASIC_STATIC_PREVIEW) control.extra = &copies->preview;
    });
  }
}

}  // namespace

void UiMarkItemRefreshFlags(SettingsContext *context) {
  // Nothing is done without a context, its work area or its pages.
  if (!context || !context->work || !context->pages) return;
  MarkItemClasses(context);
  MarkControlFlags(context);
  BindPresetControls(context);
  BindFontChoices(context);
  BindAliases(context);
  // The copies are made last, after the name indices above have been rebound, so ItemIdOf resolves
  // the indices as bound.
  CopyItemLists(context);
}

ExtraDependentItems *UiGetBalanceItemList(SettingsContext *context) {
  if (!context || !context->work) return nullptr;
  auto *copies = static_cast<ItemListCopies *>(context->work->pages.itemListCopies);
  // The balance copy is handed out only when the sample had a source record.
  return copies && copies->balanceSource ? &copies->balance : nullptr;
}

void UiFreeItemListCopies(SettingsContext *context) {
  if (!context || !context->work) return;
  auto *copies = static_cast<ItemListCopies *>(context->work->pages.itemListCopies);
  if (!copies) return;
  // Controls get their records back before the block is freed, and the restore is skipped when
  // there are no pages.
  if (context->pages)
    ForEachControl(context, [copies](PageDescriptor &, ControlDescriptor &control) {
      if (control.extra == &copies->balance) control.extra = copies->balanceSource;
      if (control.extra == &copies->preview) control.extra = copies->previewSource;
    });
  CfgFree(copies);
  // Cleared so that a later UiMarkItemRefreshFlags makes fresh copies.
  context->work->pages.itemListCopies = nullptr;
}
