// Control services of the UI.
#include "control_services.hpp"

#include "core/dialog_ids.hpp"
#include "core/feature_modules.hpp"
#include "core/font_items.hpp"
#include "core/graphics_build.hpp"
#include "core/hooks.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/persistence/font_lists.hpp"
#include "ui64/hooks/ui_hooks.hpp"
#include "ui64/services/settings/printer_data_records.hpp"

namespace item = melv::item;

namespace {

// Font list records: a device font's name starts at character 2 of 34; a
// substitution record holds the TrueType name in 0-31, the device font in
// 32-63.
constexpr int kFontRecordChars = 34;
// A device font record holds 34 characters with the name at 2, so entry 3 is at list + 3 * 34 + 2.
constexpr int kFontNameAt = 2;
// A substitution record holds 64 characters: the TrueType name in the first 32 and the device font
// from 32.
constexpr int kTableRecordChars = 64;
constexpr int kTableNameChars = 32;

// Returned where no font name exists, so callers always get a terminated string.
const char16_t kEmptyText[] = u"";

struct RemapPair {
  uint16_t option;
  uint16_t stringId;
};
// UisRemapDisplayOption keeps scanning after a match, comparing later rows with the new value. No
// string id here equals any option in the table, so at most one row changes a given option.
constexpr RemapPair kRemapPairs[57] = {
    {2284, 261},    {2285, 262},    {2286, 263},    {2431, 1012},   {2435, 1013},   {2436, 1014},
    {2447, 1018},   {2448, 1019},   {2747, 1130},   {2746, 1131},   {2745, 1132},   {2856, 1143},
    {2857, 1144},   {2122, 60401},  {2126, 60402},  {2127, 60403},  {2128, 60404},  {2481, 491},
    {2565, 60405},  {2883, 13014},  {2131, 60407},  {2132, 60405},  {2026, 13479},  {2027, 13480},
    {2701, 13463},  {2702, 13464},  {2514, 13467},  {2515, 13468},  {3087, 13469},  {3088, 13470},
    {2669, 92},     {2670, 13471},  {2671, 13472},  {2672, 92},     {2673, 13471},  {2674, 13473},
    {2184, 13474},  {2186, 13475},  {2185, 13476},  {2840, 13463},  {2841, 13464},  {3053, 13477},
    {3055, 13478},  {3197, 13537},  {3169, 13493},  {3170, 13494},  {3171, 13495},  {2001, 13376},
    {3217, 13644},  {3218, 13645},  {3219, 13646},  {3220, 13647},  {3221, 13648},  {3222, 13649},
    {3224, 13650},  {3226, 13651},  {3228, 13652},
};

// Controls the model gives no name are written ControlId{n}.
struct ComboPictureRow {
  // key 0 marks the end row. markedPicture and hint may be 0, meaning none.
  ControlId control;
  uint16_t key, picture, markedPicture, hint;
};
constexpr ComboPictureRow kComboPictures[] = {
    {ControlId{2937}, 13137, 7447, 7451, 0},
    {ControlId{2937}, 13138, 7446, 7450, 0},
    {ControlId{2937}, 13139, 7445, 7449, 0},
    {ControlId{2937}, 13140, 7448, 7452, 0},
    {},
};

struct CaptionRow {
  ControlId control;
  uint16_t caption;
};
// Ends at the row with control 0. UisFindButtonCaption returns 0 for any control not listed.
constexpr CaptionRow kCaptions[] = {
    {ControlId::MVX_IDC_BASIC_BUTTON_MAINTENANCE, kEmptyCaption},
    {ControlId::MVX_IDC_BASIC_BUTTON_PRESET_SAVE, kEmptyCaption},
    {ControlId::MVX_IDC_EDIT_BUTTON_MAINTENANCE, kEmptyCaption},
    {ControlId::MVX_IDC_EDIT_BUTTON_PRESET_SAVE, kEmptyCaption},
    {ControlId::MVX_IDC_FINISH_BUTTON_MAINTENANCE, kEmptyCaption},
    {ControlId::MVX_IDC_FINISH_BUTTON_PRESET_SAVE, kEmptyCaption},
    {ControlId::MVX_IDC_OTHERS_BUTTON_MAINTENANCE, kEmptyCaption},
    {ControlId::MVX_IDC_OTHERS_BUTTON_PRESET_SAVE, kEmptyCaption},
    {ControlId::MVX_IDC_CVRMARK_BUTTON_MAINTENANCE, kEmptyCaption},
    {ControlId::MVX_IDC_CVRMARK_BUTTON_PRESET_SAVE, kEmptyCaption},
    {ControlId::MVX_IDC_PRESET_BUTTON_CHANGE, 13187},
    {ControlId::MVX_IDC_PRESET_BUTTON_MAINTENANCE, kEmptyCaption},
    {ControlId::MVX_IDC_MAINTENANCE_BUTTON_PRESET_DELETE, 13191},
    {ControlId::MVX_IDC_MAINTENANCE_BUTTON_MOVEBACK, 13189},
    {ControlId::MVX_IDC_MAINTENANCE_BUTTON_MOVENEXT, 13190},
    {ControlId{2502}, 13192},
    {ControlId{2503}, 13193},
    {ControlId::MVX_IDC_CHAPTER_BUTTON_ADD, 13194},
    {ControlId::MVX_IDC_CHAPTER_BUTTON_DELL, 13195},
    {ControlId::MVX_IDC_CHAPTER_BUTTON_DELLALL, 13196},
    {ControlId::MVX_IDC_MASTERPRINT_BUTTON_MAINTENANCE, kEmptyCaption},
    {ControlId::MVX_IDC_MASTERPRINT_BUTTON_PRESET_SAVE, kEmptyCaption},
    {ControlId::MVX_IDC_MASTERPRINT2_BUTTON_MAINTENANCE, kEmptyCaption},
    {ControlId::MVX_IDC_MASTERPRINT2_BUTTON_PRESET_SAVE, kEmptyCaption},
    {},
};

// Read 1-based by UisIsRefreshKindEnabled: only kind 1 is on.
constexpr bool kRefreshKinds[8] = {true, false, false, false, false, false, false, false};

// A row matches on both the control's id and the key; the same control appears once per key.
const ComboPictureRow *FindComboRow(const ControlDescriptor *control, uint16_t key) {
  if (!control) return nullptr;
  for (const ComboPictureRow *row = kComboPictures; row->key != 0; ++row)
    if (row->control == control->id && row->key == key) return row;
  return nullptr;
}

int Count(SettingsContext *context, uint16_t id) {
  // The item is read as signed 16 bits, so 0xFFFF becomes -1. Negative values and 0 count as no
  // entries.
  const auto value = static_cast<int16_t>(CfgGetItemValue(context, id));
  return value > 0 ? value : 0;
}

// Null without a context or its buffer, which callers treat as an empty list.
const char16_t *FontList(SettingsContext *context, uint16_t id) {
  uint8_t *buffer = context ? context->buffer : nullptr;
  return buffer ? static_cast<const char16_t *>(CfgGetBufferPointerItem(buffer, id)) : nullptr;
}

// Class names of the application versions whose windows need the step.
constexpr const char16_t *kSubclassingApplications[] = {u"CorelDRAW 8.0", u"CorelDRAW 9.0"};
// The class name buffer holds 48 characters plus the terminator.
constexpr int kClassNameChars = 48;

// Compares at most capacity characters, so a fixed 32-character field with no terminator still
// works. When all of them match, the names are equal only if b ends right there.
bool SameName(const char16_t *a, const char16_t *b, int capacity) {
  for (int i = 0; i < capacity; ++i) {
    if (a[i] != b[i]) return false;
    if (a[i] == 0) return true;
  }
  return b[capacity] == 0;
}

}  // namespace

// The common control hook answers first. Then each module with a control callback is asked in
// order; the first nonzero answer wins, and 0 means nobody handled it.
intptr_t UisDispatchControlEvent(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                                 uint32_t message, uintptr_t first, intptr_t second) {
  if (const intptr_t answer = UiRunCommonControlHook(context, page, control, message)) return answer;
  const FeatureModuleVector *modules = context && context->work ? context->work->context.featureModules : nullptr;
  for (int64_t i = 0; modules && modules->records && i < modules->count; ++i) {
    const FeatureModule &module = modules->records[i];
    if (!module.control) continue;
    const auto callback = reinterpret_cast<UisModuleControlCallback>(module.control);
    if (const intptr_t answer = callback(context, page, control, message, first, second, module.privateBlock))
      return answer;
  }
  return 0;
}

// No context exists here. Each module's control callback is offered WM_MEASUREITEM with null
// context, page and control, and the first to accept gives 1. Without the module hook the result
// is 0.
intptr_t UisOfferUnboundMeasure(uintptr_t first, intptr_t second) {
  int count = 0;
  const FeatureModule *modules = CfgGetHooks().getFeatureModules ? CfgGetHooks().getFeatureModules(&count) : nullptr;
  for (int i = 0; modules && i < count; ++i) {
    if (!modules[i].control) continue;
    const auto callback = reinterpret_cast<UisModuleControlCallback>(modules[i].control);
    if (callback(nullptr, nullptr, nullptr, WM_MEASUREITEM, first, second, nullptr)) return 1;
  }
  return 0;
}

int UisBroadcastModuleEvent(SettingsContext *context, uint32_t event, void *argument) {
  return CfgBroadcastModuleEvent(context, event, argument);
}

void UisApplyBidiSetting(SettingsContext *context) { GrApplyBidiSetting(context); }

// Pick-one and pick-many nodes give the choice's option id cut to 16 bits. String nodes give the
// choice's first 16-bit value. Any other kind, or a null node or choice, gives 0.
uint32_t UisGetNodeChoiceValue(const DescriptionNode *node, const void *choice, const ItemRuleEntry **conditions) {
  uint32_t value = 0;
  if (node && choice) {
    const uint16_t kind = RulBaseKind(node->kind) & 0xFF;
    if (kind == kKindPickOne || kind == kKindPickMany)
      value = static_cast<uint16_t>(static_cast<const DescriptionChoice *>(choice)->optionId);
    else if (kind == kKindString)
      value = *static_cast<const uint16_t *>(choice);
  }
  if (conditions) {
    *conditions = nullptr;
    // value is nonzero only when node was non-null, so node is dereferenced only in that case.
    // Conditions are given only for an exclusive node.
    if (value != 0 && node->exclusive) *conditions = RulLinkTarget<const ItemRuleEntry>(node->exclusive->itemRule);
  }
  return value;
}

// With a page, only that page's controls are searched. Without one, every page is searched in
// table order, and the first control holding the window is returned.
ControlDescriptor *UisFindControlByWindow(SettingsContext *context, PageDescriptor *page, HWND window) {
  if (!window) return nullptr;
  auto search = [window](PageDescriptor *in) -> ControlDescriptor * {
    for (int16_t i = 0; in->controls && i < in->controlCount; ++i)
      if (in->controls[i].window == window) return &in->controls[i];
    return nullptr;
  };
  if (page) return search(page);
  if (!context || !context->pages) return nullptr;
  for (int16_t i = 0; i < context->pages->count; ++i)
    if (ControlDescriptor *found = search(&context->pages->rows[i])) return found;
  return nullptr;
}

int UisGetDeviceFontCount(SettingsContext *context) {
  return Count(context, item::kdmDeviceFontNum) + Count(context, item::kdmOptionFontNum);
}

// Indices run through the device fonts, then the option fonts. With 3 device and 2 option fonts, n
// = 4 is option entry 1 and n = 5 gives the empty text.
const char16_t *UisGetDeviceFontName(SettingsContext *context, int n) {
  if (n < 0) return kEmptyText;
  const int devices = Count(context, item::kdmDeviceFontNum);
  const int options = Count(context, item::kdmOptionFontNum);
  const char16_t *list = nullptr;
  if (n < devices) {
    list = FontList(context, item::kdmDeviceFont);
  } else if (n - devices < options) {
    n -= devices;
    list = FontList(context, item::kdmOptionFont);
  }
  return list ? list + static_cast<size_t>(n) * kFontRecordChars + kFontNameAt : kEmptyText;
}

// The name is matched against the TrueType half of each record, and the device-font half of the
// first match is returned. No match, a null name or no table gives device font 0, which is the
// empty text when the model has no fonts.
const char16_t *UisFindSubstituteFont(SettingsContext *context, const char16_t *name) {
  const int count = Count(context, item::kdmFontTableNum);
  const char16_t *table = FontList(context, item::kdmFontTable);
  for (int i = 0; name && table && i < count; ++i) {
    const char16_t *record = table + static_cast<size_t>(i) * kTableRecordChars;
    if (SameName(record, name, kTableNameChars)) return record + kTableNameChars;
  }
  return UisGetDeviceFontName(context, 0);
}

const char16_t *UisGetSubstituteFont(SettingsContext *context, const char16_t *name) {
  return UisFindSubstituteFont(context, name);
}

uint32_t UisRemapDisplayOption(uint32_t option) {
  for (const RemapPair &pair : kRemapPairs)
    if (pair.option == option) option = pair.stringId;
  return option;
}

// The control counts as marked when bits 2-3 of its state are nonzero, e.g. state 0x4. The marked
// picture is used only when the row has one.
uint16_t UisGetComboPictureId(const ControlDescriptor *control, uint16_t key) {
  const ComboPictureRow *row = FindComboRow(control, key);
  if (!row) return 0;
  const bool marked = ((control->state >> 2) & 3) != 0;
  return row->markedPicture != 0 && marked ? row->markedPicture : row->picture;
}

uint16_t UisGetComboHintStringId(const ControlDescriptor *control, uint16_t key) {
  const ComboPictureRow *row = FindComboRow(control, key);
  return row ? row->hint : 0;
}

uint16_t UisFindButtonCaption(uint16_t controlId) {
  for (const CaptionRow *row = kCaptions; row->control != 0; ++row)
    if (row->control == controlId) return row->caption;
  return 0;
}

void UisSelectButtonCaption(SettingsContext *context, const ControlDescriptor *control) {
  // Cleared first, so a null context or control, or an unlisted control, leaves the caption at 0.
  UisClearButtonCaption(context);
  if (context && context->work && control) context->work->controls.buttonCaption = UisFindButtonCaption(control->id);
}

void UisClearButtonCaption(SettingsContext *context) {
  if (context && context->work) context->work->controls.buttonCaption = 0;
}

// Returns 0 without a context, its buffer or its work area. The held table is set aside only once:
// while one is displaced, a further replacement clears the current table instead.
int UisReplaceFontTable(SettingsContext *context, uint32_t count, FontPairRecord *table) {
  if (!context || !context->buffer || !context->work) return 0;
  void *&displaced = context->work->context.displacedFontTable;
  void *current = CfgGetBufferPointerItem(context->buffer, item::kdmFontTable);
  // The table the open history step would bring back stays the context's
  // until the sheet's changes are kept or abandoned: the item lets go of it
  // without freeing it. Any other table in force is a replacement and goes.
  if (current && !displaced && CfgHistoryHoldsBlock(context, item::kdmFontTable, current, 0)) {
    displaced = current;
    PerSetFontTableItems(context, nullptr, 0);
  }
  // A history pop that abandons the sheet's changes frees what is
  // installed here.
  context->work->context.fontTableReplaced = 1;
  // A null table installs the default tables, and their loader's result is returned.
  if (!table) return UisLoadDefaultFontTables(context->printer, context);
  PerClearFontTableItems(context);
  PerSetFontTableItems(context, table, count);
  return 1;
}

// Nothing is reset unless a top-level window of one of the listed classes exists. Then each direct
// child, not deeper descendants, gets its class's registered window procedure back.
// GetClassInfoExW with a null instance finds system classes only, so children of other classes are
// skipped. Returns how many were reset.
int UisResetChildProcsForCorel(SettingsContext * /*context*/, HWND window) {
  bool present = false;
  for (const char16_t *name : kSubclassingApplications) present = present || FindWindowW(name, nullptr) != nullptr;
  if (!present) {
    UisEmptyHook();
    return 0;
  }
  int reset = 0;
  for (HWND child = window ? GetWindow(window, GW_CHILD) : nullptr; child; child = GetWindow(child, GW_HWNDNEXT)) {
    char16_t name[kClassNameChars + 1] = {};
    if (GetClassNameW(child, name, kClassNameChars + 1) <= 0) continue;
    WNDCLASSEXW info{};
    info.cbSize = sizeof info;
    if (!GetClassInfoExW(nullptr, name, &info) || !info.lpfnWndProc) continue;
    SetWindowLongPtrW(child, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(info.lpfnWndProc));
    ++reset;
  }
  return reset;
}

// Indices outside 1-8 give 0.
int UisIsRefreshKindEnabled(int index) { return index >= 1 && index <= 8 && kRefreshKinds[index - 1] ? 1 : 0; }

int UisIsGlobalSwitchSet() { return 0; }

void UisEmptyHook() {}
