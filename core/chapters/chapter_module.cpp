// Feature module 5: the inserted-sheet media kept as one choice, the
// printer's default chapter trays, the chapter entries re-checked against
// the rules, and the chapter data loaded once per context and stored with
// the area-3 items.
#include <initializer_list>

#include "core/build_variant.hpp"
#include "core/chapters.hpp"
#include "core/description/node_queries.hpp"
#include "core/description/rule_evaluation.hpp"
#include "core/feature_module_table.hpp"
#include "core/feature_modules.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/persistence/item_persistence.hpp"
#include "core/persistence/tray_keys.hpp"
#include "core/settings_context.hpp"
#include "core/user_lists.hpp"

namespace item = melv::item;

namespace {

// The order matters: a copy command's offset from kCommandCopyCoverMedia indexes this array.
constexpr uint16_t kMediaItems[] = {item::kdmCoverMediaType, item::kdmBackCoverMediaType, item::kdmMPInputMediaType,
                                    item::kdmChapterMediaType, item::kdmReverseCoverMediaType};

// One tray option and the tray kind that it maps to.
struct TrayKindRow {
  uint32_t kind;
  uint16_t option;
};

// Searches stop at the {0, 0} row and take the first matching option. Several options share a
// kind, and option 2 maps to kind 0, the same result an unlisted option gives.
constexpr TrayKindRow kTrayKinds[] = {
    {0, 2},      {1, 3},      {2, 5},      {3, 6},      {25, 7},     {25, 169},   {27, 4},     {27, 618},
    {28, 8},     {25, 800},   {25, 801},   {29, 823},   {4, 439},    {5, 839},    {6, 837},    {3, 865},
    {4, 866},    {16, 13260}, {17, 13261}, {18, 13262}, {19, 13263}, {14, 13738}, {15, 13663}, {14, 13254},
    {15, 13255}, {13, 13364}, {286, 13551}, {299, 13552}, {1, 13624}, {2, 13625}, {3, 13626}, {4, 13627},
    {0, 0},
};

// The chapter list lives in the extended area under its field names: the
// passes over it, as their done events tell them, load and save the list.
constexpr int64_t kChapterDataArea = static_cast<int64_t>(StorageArea::Extended);
constexpr int64_t kChapterReadMode = static_cast<int64_t>(ReadPassMode::FieldNames);
constexpr int64_t kChapterWriteFlags = static_cast<int64_t>(WritePassFlags::FieldNames);
// Passed to PerMapTrayKeyToBin to get the bin that every default chapter tray receives.
constexpr uint32_t kDefaultChapterTrayKey = 3;

// Null without a context or its work data, so callers must check it.
ChapterState *State(SettingsContext *context) { return context && context->work ? &context->work->chapters : nullptr; }

// Event 12: the chapter items and list from the per-printer ini, the limits,
// then a re-check of the entries; once per context.
uint32_t InitChapterStateOnce(SettingsContext *context) {
  ChapterState *state = State(context);
  // Returns 1 without reading when this context has already loaded its chapter data.
  if (state && state->loaded) return 1;
  const uint32_t result = static_cast<uint32_t>(
      PerReadItemsFromPrinterData(context->printer, context, StorageArea::Extended, ReadPassMode::FieldNames));
  CfgLoadChapterLimits(context);
  // RulChapterOnEvent answers this event by re-checking the chapter entries.
  CfgBroadcastModuleEvent(context, kEventRevalidateSettings, nullptr);
  // The flag is set only when there is state. Without state, each call reads the data again.
  if (state) state->loaded = 1;
  return result;
}

void SetSigned(SettingsContext *context, uint16_t id, int32_t value) {
  // Sign-extends the value, so -1 is stored as all ones and Signed16 reads it back as -1.
  CfgSetItemValue(context, id, static_cast<uint64_t>(static_cast<int64_t>(value)));
}

int16_t Signed16(SettingsContext *context, uint16_t id) {
  // Keeps the low 16 bits as a signed value, so 0xFFFF reads as -1.
  return static_cast<int16_t>(static_cast<uint16_t>(CfgGetItemValue(context, id)));
}

// The item after its node's actions ran (unchanged without a node).
uint64_t AfterActions(SettingsContext *context, uint16_t id) {
  // The node's actions may change the item, and the value is read after they run.
  RulRunNodeActions(RulFindItemNode(id, context), context);
  return CfgGetItemValue(context, id);
}

// A tray that changed changes in the first use-tray item that holds it.
void FollowTray(SettingsContext *context, int16_t from, int16_t to) {
  // Only the first use-tray item that holds the old tray follows the change. If two items hold
  // tray 3 and the tray changes to 5, only the first becomes 5.
  if (from == to) return;
  for (uint16_t id : kChapterUseTrayItems)
    if (Signed16(context, id) == from) {
      SetSigned(context, id, to);
      return;
    }
}

bool ChapterNumForPresets(SettingsContext *context) {
  ItemDescriptor *descriptor = nullptr;
  CfgGetItemValue(context, item::wdmChapterNum, &descriptor);
  // True when the wdmChapterNum descriptor carries any preset state bit.
  return descriptor && (descriptor->state & kStatePresetMask) != 0;
}

// Event 24: a settings file is read or written; the chapter list goes with it.
void TransferWithSettingsFile(SettingsContext *context, uint32_t flags, const char16_t *path) {
  ItemDescriptor *descriptor = nullptr;
  CfgGetItemValue(context, item::wdmChapterNum, &descriptor);
  if (!descriptor || !path) return;
  // Bit 4 counts only when wdmChapterNum has preset state.
  const bool presets = (flags & 4) && ChapterNumForPresets(context);
  // The list is loaded when the flags are exactly 1, or when bit 1 comes with bit 4 under preset
  // state or with bit 8. It is saved when the flags are exactly 2, or when bit 2 comes with bit 4
  // under preset state. Loading is tried first, so flags 7 under preset state load, while flags 3
  // alone do neither.
  if (flags == 1 || (presets && (flags & 1)) || ((flags & 8) && (flags & 1)))
    RulLoadChapterList(context, path, flags);
  else if (flags == 2 || (presets && (flags & 2)))
    RulSaveChapterList(context, path);
}

}  // namespace

void RulCopyCoverMediaType(SettingsContext *context, uint16_t source) {
  // The source value is narrowed to 16 bits and sign-extended before it is written to each of the
  // other media items. The source item itself is not written.
  const auto value = static_cast<int16_t>(CfgGetItemValue(context, source));
  for (uint16_t id : kMediaItems)
    if (id != source) CfgSetItemValue(context, id, static_cast<uint64_t>(static_cast<int64_t>(value)));
}

// Counts every id that lies numerically between wdmChapterNum and wdmChapterUseTray8, both ends
// included.
bool RulIsChapterItemId(uint16_t id) { return id >= item::wdmChapterNum && id <= item::wdmChapterUseTray8; }

uint32_t RulTrayOptionToKind(uint16_t option) {
  for (const TrayKindRow *row = kTrayKinds; row->option; ++row)
    if (row->option == option) return row->kind;
  return 0;
}

uint16_t RulTrayOptionLabel(uint16_t option) {
  constexpr uint16_t kFirstTrayOption = 2;
  constexpr uint16_t kFirstTrayLabel = 13445;
  for (const TrayKindRow *row = kTrayKinds; row->option; ++row)
    if (row->option == option) return option == kFirstTrayOption ? kFirstTrayLabel : option;
  return 0;
}

uint32_t RulChapterFlagTest(uint32_t flags, uint32_t type) {
  switch (type) {
    // Type 0 is set when any of the three bits is set. Types 1 to 3 test the bits that
    // RulStoreFlaggedItemValue maps to default trays 1 to 3.
    case 0: return flags & 0xe0 ? 1 : 0;
    case 1: return flags & 0x20 ? 1 : 0;
    case 2: return flags & 0x40 ? 1 : 0;
    case 3: return flags & 0x80 ? 1 : 0;
    default: return 0;
  }
}

void RulStoreFlaggedItemValue(SettingsContext *context, uint32_t flags, uint32_t value, uint8_t *mask) {
  uint16_t id = 0;
  uint8_t bit = 0;
  // The lowest of the three bits wins, so 0x60 sets only default tray 1. Flags with none of these
  // bits write nothing and leave the mask unchanged.
  if (flags & 0x20) id = item::kdmChapterDefTray1, bit = 4;
  else if (flags & 0x40) id = item::kdmChapterDefTray2, bit = 8;
  else if (flags & 0x80) id = item::kdmChapterDefTray3, bit = 16;
  if (!id) return;
  CfgSetItemValue(context, id, value);
  // The mask records which default tray was written, as 4, 8 or 16.
  if (mask) *mask |= bit;
}

namespace {

void RecheckEntries(SettingsContext *context, bool kinds) {
  if (!context || !context->work) return;
  // The three current-entry items are saved here and put back after the loop, because each entry
  // is loaded into them in turn.
  const uint64_t kind = CfgGetItemValue(context, item::wdmChapterKind);
  const int16_t tray = Signed16(context, item::wdmChapterTray);
  const uint64_t print = CfgGetItemValue(context, item::wdmChapterPrint);
  const auto max = static_cast<uint16_t>(CfgGetItemValue(context, item::wdmChapterMax));
  const auto count = static_cast<uint16_t>(CfgGetItemValue(context, item::wdmChapterNum));
  // The walk is bounded by both wdmChapterMax and wdmChapterNum, and a missing entry ends it
  // early.
  for (int i = 0; i < max && i < count; ++i) {
    ChapterEntry *entry = RulGetChapterEntry(context, i);
    if (!entry) break;
    // All of an entry's values are set before any node's actions run. With kinds false, the kind
    // item is neither loaded nor written back.
    if (kinds) CfgSetItemValue(context, item::wdmChapterKind, entry->kind);
    SetSigned(context, item::wdmChapterTray, entry->tray);
    CfgSetItemValue(context, item::wdmChapterPrint, entry->print);
    // Each result is read back into the entry after its own item's actions ran: first the kind,
    // then the tray, then the print mode.
    if (kinds) entry->kind = static_cast<uint8_t>(AfterActions(context, item::wdmChapterKind));
    const int16_t old = entry->tray;
    entry->tray = static_cast<int16_t>(static_cast<uint16_t>(AfterActions(context, item::wdmChapterTray)));
    // Keeps the use-tray items in step when the actions changed the entry's tray.
    FollowTray(context, old, entry->tray);
    entry->print = static_cast<uint8_t>(AfterActions(context, item::wdmChapterPrint));
  }
  CfgSetItemValue(context, item::wdmChapterKind, kind);
  SetSigned(context, item::wdmChapterTray, tray);
  CfgSetItemValue(context, item::wdmChapterPrint, print);
}

}  // namespace

// melvgr checks the tray and the print mode only.
void RulRecheckChapterEntries(SettingsContext *context) {
  // Every other build variant also re-checks the kind.
  RecheckEntries(context, CfgGetBuildVariant() != CoreVariant::Gr);
}

// Never changes kinds, whatever the build variant.
void RulRecheckChapterTrays(SettingsContext *context) { RecheckEntries(context, false); }

void RulSetChapterDefaultTrays(SettingsContext *context) {
  // All three default trays get the same bin, stored as a signed 16-bit value.
  const uint16_t bin = PerMapTrayKeyToBin(kDefaultChapterTrayKey);
  for (uint16_t id : {item::kdmChapterDefTray1, item::kdmChapterDefTray2, item::kdmChapterDefTray3})
    SetSigned(context, id, static_cast<int16_t>(bin));
}

uint32_t RulChapterOnCommand(SettingsContext *context, uint16_t command, void *) {
  // Any command outside the five copy commands returns 0, meaning not handled. The mapping needs
  // those commands to be consecutive and in kMediaItems order.
  if (command < kCommandCopyCoverMedia || command > kCommandCopyReverseCoverMedia) return 0;
  RulCopyCoverMediaType(context, kMediaItems[command - kCommandCopyCoverMedia]);
  return 1;
}

uint32_t RulChapterOnEvent(SettingsContext *context, uint32_t event, void *argument, void *) {
  // Event arguments are read as arrays of 64-bit words, pointers included.
  auto *arg = static_cast<uint64_t *>(argument);
  switch (event) {
    case kEventCreate:
      // Clearing the flag makes the next ensure event read the chapter data again.
      if (ChapterState *state = State(context)) state->loaded = 0;
      return 0;
    case kEventDestroy:
      RulFreeChapterList(context);
      return 0;
    case kEventWriteItem:
    case kEventReadItem: {  // {mode, item descriptor, skip answer}: only the chapter items are read and written
      const auto *descriptor = arg ? reinterpret_cast<const ItemDescriptor *>(static_cast<uintptr_t>(arg[1])) : nullptr;
      // Chapter items return 0 so the read or write goes ahead. Any other item gets 1 in the skip
      // answer, and the event counts as handled.
      if (descriptor && RulIsChapterItemId(descriptor->id)) return 0;
      if (arg) arg[2] = 1;
      return 1;
    }
    case kEventTrayAttributes:  // {flags, type, answer}
      if (arg) arg[2] = RulChapterFlagTest(static_cast<uint32_t>(arg[0]), static_cast<uint32_t>(arg[1]));
      return 1;
    case kEventDefaultChapterTray:  // {flags, bin value, mask byte}
      if (arg)
        RulStoreFlaggedItemValue(context, static_cast<uint32_t>(arg[0]), static_cast<uint32_t>(arg[1]),
                                 reinterpret_cast<uint8_t *>(static_cast<uintptr_t>(arg[2])));
      return 1;
    case kEventSetChapterDefaultTrays:
      // melvgr keeps the default trays the printer reported.
      if (CfgGetBuildVariant() != CoreVariant::Gr) RulSetChapterDefaultTrays(context);
      return 1;
    case kEventRevalidateSettings:
      RulRecheckChapterEntries(context);
      return 1;
    case kEventEnsureChapterData: {
      const uint32_t result = InitChapterStateOnce(context);
      // The result goes into the first 32 bits of the argument, not into a full 64-bit word.
      if (arg) *reinterpret_cast<uint32_t *>(arg) = result;
      return 1;
    }
    case kEventEnsureChapterDataIfSelected:
      // Runs only when chapters are selected as a function.
      if (CfgGetItemValue(context, item::kdmFuncSelectChapter)) CfgEnsureChapterData(context);
      return 1;
    case kEventReadDone:  // {area, mode}
      if (arg && arg[0] == kChapterDataArea && arg[1] == kChapterReadMode) RulLoadChapterList(context, nullptr, 0);
      return 0;
    case kEventWriteDone:  // {area, mode}
      if (arg && arg[0] == kChapterDataArea && arg[1] == kChapterWriteFlags) RulSaveChapterList(context, nullptr);
      return 0;
    case kEventSettingsFileTransfer:  // {transfer flags, settings file path}
      if (arg)
        TransferWithSettingsFile(context, static_cast<uint32_t>(arg[0]),
                                 reinterpret_cast<const char16_t *>(static_cast<uintptr_t>(arg[1])));
      return 0;
    default:
      return 0;
  }
}
