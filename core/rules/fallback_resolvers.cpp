// Per-item fallback resolvers: one function per resolver code of the
// model's fallback table, and the walk that runs them after a refresh.
#include "core/description/fallback_resolvers.hpp"

#include "core/description/availability.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/language_codes.hpp"
#include "core/model_database.hpp"
#include "core/model_lookups.hpp"
#include "core/units.hpp"

namespace {

using namespace melv;

// Fifty millimetres in tenths of a millimetre; Margin converts it to dots at the destination
// resolution before comparing.
constexpr uint32_t kWidestMarginTenthMm = 500;

// Keeps the value in mode 2 when `stays` holds, else writes `fallback`.
int KeepOrWrite(bool stays, int mode, ItemDescriptor *descriptor, uint64_t fallback, SettingsContext *context) {
  // Returns 1 when the value is kept and 0 when the fallback was written. Outside judge mode the
  // fallback is written even for a value that would stay.
  if (mode == kFallbackJudge && stays) return 1;
  CfgWriteItemValue(context, descriptor, fallback);
  return 0;
}

int SignedRange(uint16_t id, uint32_t value, ItemDescriptor *descriptor, uint32_t parameter, int mode,
                SettingsContext *context) {
  const ItemFallbackRecord *record = RulFindFallbackRecord(id);
  const auto v = static_cast<int32_t>(value);
  // The bounds are compared as signed, so a stored 0xFFFFFFFF reads as -1 and stays within a
  // record whose low is -1. A missing record writes the fallback.
  const bool stays = record && record->low <= v && v <= record->high;
  return KeepOrWrite(stays, mode, descriptor, parameter, context);
}

int MachineId(uint16_t, uint32_t value, ItemDescriptor *descriptor, uint32_t, int mode, SettingsContext *context) {
  // The fallback is the model's machine-id constant, not the record parameter.
  return KeepOrWrite(RulIsModelMachineId(value) != 0, mode, descriptor, CfgGetConstant(context, ConstantSlot::MachineId),
                     context);
}

// Item 37 is signed 8-bit: a stored 0xFF reads as -1 and stays by its low byte.
int PresetNumber(uint16_t, uint32_t value, ItemDescriptor *descriptor, uint32_t parameter, int mode,
                 SettingsContext *context) {
  // Any value whose low byte is 0xFF stays, so 0x1FF stays as well as 0xFF.
  return KeepOrWrite(value <= 127 || (value & 0xff) == 0xff, mode, descriptor, parameter, context);
}

int Resolution(uint16_t id, uint32_t value, ItemDescriptor *descriptor, uint32_t, int mode,
               SettingsContext *context) {
  // Outside judge mode, or when the value is not listed, a fallback is always written and 0 is
  // returned.
  if (mode == kFallbackJudge && CfgIsInValueList(id, value)) return 1;
  const auto quality = static_cast<int16_t>(CfgGetItemValue(context, item::dmPrintQuality));
  // The print quality is sign-extended from 16 bits, so a stored 0xFFFF becomes pattern
  // 0xFFFFFFFF. That pattern is written when RulCheckPrintQuality accepts it; otherwise the
  // constant for the width or height item is written.
  const auto pattern = static_cast<uint32_t>(static_cast<int32_t>(quality));
  const uint64_t fallback = RulCheckPrintQuality(pattern, context)
                                ? pattern
                                : CfgGetConstant(context, id == item::kdmDstResolutionW ? ConstantSlot::FallbackDstResolutionW
                                                                                         : ConstantSlot::FallbackDstResolutionH);
  CfgWriteItemValue(context, descriptor, fallback);
  return 0;
}

int OutputPaper(uint16_t, uint32_t value, ItemDescriptor *descriptor, uint32_t parameter, int mode,
                SettingsContext *context) {
  const auto v = static_cast<int32_t>(value);
  // Both standard and custom paper codes stay; the code is tested as signed.
  return KeepOrWrite(RulIsStandardPaperCode(v) || RulIsCustomPaperCode(v), mode, descriptor, parameter, context);
}

// A margin keeps at most 50 mm in dots of the destination resolution.
int Margin(uint16_t, uint32_t value, ItemDescriptor *descriptor, uint32_t parameter, int mode,
           SettingsContext *context) {
  const auto dpi = static_cast<uint32_t>(CfgGetItemValue(context, item::kdmDstResolutionW));
  return KeepOrWrite(value <= CfgUnitsToDots(1, kWidestMarginTenthMm, dpi), mode, descriptor, parameter, context);
}

int Bin(uint16_t, uint32_t value, ItemDescriptor *descriptor, uint32_t parameter, int mode,
        SettingsContext *context) {
  return KeepOrWrite(RulIsBinCode(static_cast<int32_t>(value)) != 0, mode, descriptor, parameter, context);
}

int Language(uint16_t id, uint32_t value, ItemDescriptor *descriptor, uint32_t, int mode, SettingsContext *context) {
  const ConstantSlot slot =
      id == item::kdmLanguageID ? ConstantSlot::FallbackLanguageID : ConstantSlot::FallbackDspLanguageID;
  // The language item and the display language item each fall back to their own model constant,
  // ignoring the record parameter.
  return KeepOrWrite(CfgIsLanguageIndexKnown(value) != 0, mode, descriptor, CfgGetConstant(context, slot), context);
}

// Indexed by FallbackResolver code.
constexpr FallbackResolverFn kResolvers[] = {
    nullptr,         RulFallbackSetDefault, RulFallbackListed, RulFallbackRange, SignedRange,
    MachineId,       PresetNumber,          Resolution,        OutputPaper,      Margin,
    Bin,             Language,              RulFallbackKeep,   RulFallbackNone,
};
// Ties the table's size to the last resolver code, so a new code needs a table entry in the same
// position.
static_assert(sizeof(kResolvers) / sizeof(kResolvers[0]) == kFallbackNothing + 1);

}  // namespace

// Writes the parameter unconditionally in every mode and reports the value as replaced.
int RulFallbackSetDefault(uint16_t, uint32_t, ItemDescriptor *descriptor, uint32_t parameter, int,
                          SettingsContext *context) {
  CfgWriteItemValue(context, descriptor, parameter);
  return 0;
}

int RulFallbackListed(uint16_t id, uint32_t value, ItemDescriptor *descriptor, uint32_t parameter, int mode,
                      SettingsContext *context) {
  return KeepOrWrite(CfgIsInValueList(id, value) != 0, mode, descriptor, parameter, context);
}

int RulFallbackRange(uint16_t id, uint32_t value, ItemDescriptor *descriptor, uint32_t parameter, int mode,
                     SettingsContext *context) {
  const ItemFallbackRecord *record = RulFindFallbackRecord(id);
  // Unlike SignedRange, bounds and value compare unsigned, so a negative low bound becomes a very
  // large one.
  const bool stays = record && static_cast<uint32_t>(record->low) <= value && value <= static_cast<uint32_t>(record->high);
  return KeepOrWrite(stays, mode, descriptor, parameter, context);
}

// Both report the value as kept and write nothing, in any mode.
int RulFallbackKeep(uint16_t, uint32_t, ItemDescriptor *, uint32_t, int, SettingsContext *) { return 1; }

int RulFallbackNone(uint16_t, uint32_t, ItemDescriptor *, uint32_t, int, SettingsContext *) { return 1; }

// The constant is read with a null context, so the comparison does not depend on any one context.
int RulIsModelMachineId(uint32_t value) { return value == CfgGetConstant(nullptr, ConstantSlot::MachineId) ? 1 : 0; }

FallbackResolverFn RulGetFallbackResolver(FallbackResolver code) {
  // Codes past the table give null, as does code 0, whose entry is empty.
  return code < sizeof(kResolvers) / sizeof(kResolvers[0]) ? kResolvers[code] : nullptr;
}

const ItemFallbackRecord *RulFindFallbackRecord(uint16_t id) {
  int count = 0;
  const ItemFallbackRecord *records = CfgGetItemFallbackTable(&count);
  // Binary search, so the table must be sorted by ascending item. An empty table gives high -1 and
  // returns null at once; with duplicate items, any one match may be returned.
  int low = 0, high = count - 1;
  while (low <= high) {
    const int mid = (low + high) / 2;
    if (records[mid].item == id) return &records[mid];
    if (records[mid].item < id) low = mid + 1;
    else high = mid - 1;
  }
  return nullptr;
}

int RulRunFallbackRecord(const ItemFallbackRecord *record, int mode, SettingsContext *context) {
  const FallbackResolverFn resolver = record ? RulGetFallbackResolver(record->resolver) : nullptr;
  const auto id = static_cast<uint16_t>(record ? record->item : 0);
  // Returns -1 without calling anything when the record is null, its code has no resolver, or the
  // item has no descriptor.
  ItemDescriptor *descriptor = resolver ? CfgFindDescriptor(context, id) : nullptr;
  if (!descriptor) return -1;
  // The stored value is read through the descriptor and narrowed to 32 bits before the resolver
  // sees it.
  const auto value = static_cast<uint32_t>(CfgReadItemValue(context, descriptor));
  return resolver(id, value, descriptor, record->parameter, mode, context);
}

int RulApplyItemFallbacks(SettingsContext *context, int mode) {
  int count = 0, run = 0;
  const ItemFallbackRecord *records = CfgGetItemFallbackTable(&count);
  for (int i = 0; i < count; ++i) {
    // Every record's item is judged, so a described item's refused value is
    // corrected by its node whether or not the record has a resolver.
    const auto id = static_cast<uint16_t>(records[i].item);
    const auto value = static_cast<uint32_t>(CfgGetItemValue(context, id));
    // Only items that validation reports as not described go on to their record's resolver.
    if (RulValidateItemValue(id, value, context) != kItemNotDescribed) continue;
    // The count covers resolvers that ran, whatever they returned; records that gave -1 are not
    // counted.
    if (RulRunFallbackRecord(&records[i], mode, context) >= 0) ++run;
  }
  return run;
}
