// Font lists and the font substitution table in printer data.
#include "core/persistence/font_lists.hpp"

#include <cstring>

#include "core/font_items.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/printer_data.hpp"
#include "plat/format.h"

namespace {

// Each half of a font pair record is written and read as exactly this many bytes, and index 31 of
// each name is cleared after a read, so a stored value never runs past its record.
constexpr uint32_t kHalfBytes = 64;

// A font list: its items, its printer-data values and the description's.
struct FontListKind {
  // The item whose value is the list's record count, read back through CountItem as int16_t.
  uint16_t countItem;
  // The item whose value is the address of the list's record block, held as an integer.
  uint16_t pointerItem;
  const char16_t *countValue;
  const char16_t *recordsValue;
  // Builds a fresh list from the description and reports its length through the out parameter;
  // WriteList owns the result and frees it with CfgFree.
  FontListRecord *(*described)(SettingsContext *, uint32_t *);
};
namespace item = melv::item;
constexpr FontListKind kDeviceFonts{item::kdmDeviceFontNum, item::kdmDeviceFont, u"DeviceFontNum", u"DeviceFont",
                                    RulGetDeviceFontList};
constexpr FontListKind kOptionFonts{item::kdmOptionFontNum, item::kdmOptionFont, u"OptionFontNum", u"OptionFont",
                                    RulGetOptionFontList};
// The font table has no FontListKind: its records are pairs stored one printer-data value per half
// and index, not one binary block.
constexpr uint16_t kTableCount = item::kdmFontTableNum;
constexpr uint16_t kTablePointer = item::kdmFontTable;

// Truncating to int16_t makes a count item above 0x7fff read as negative, and the callers that
// test count > 0 treat that as empty.
int16_t CountItem(SettingsContext *context, uint16_t id) {
  return static_cast<int16_t>(CfgGetItemValue(context, id));
}

void *PointerItem(SettingsContext *context, uint16_t id) {
  return reinterpret_cast<void *>(static_cast<uintptr_t>(CfgGetItemValue(context, id)));
}

void SetList(SettingsContext *context, uint16_t countItem, uint16_t pointerItem, int16_t count, void *block) {
  // The count goes in as its uint16_t bit pattern, so CountItem gives back the same int16_t.
  CfgSetItemValue(context, countItem, static_cast<uint64_t>(static_cast<uint16_t>(count)));
  CfgSetItemValue(context, pointerItem, reinterpret_cast<uintptr_t>(block));
}

// Frees the block a list's pointer item holds before a read replaces it. A
// block a history step still holds comes back at a pop: that one stays.
void FreeReplacedBlock(SettingsContext *context, uint16_t pointerItem) {
  void *held = PointerItem(context, pointerItem);
  if (!held) return;
  if (context->work) {
    // A history step whose pointer item still holds this block would restore it at a pop, so
    // freeing it here would leave that step pointing at freed memory.
    for (uint8_t *step : context->work->context.history) {
      if (step && CfgGetBufferPointerItem(step, pointerItem) == held) return;
    }
    if (held == context->work->context.displacedFontTable) return;
  }
  CfgFree(held);
}

// The change test of the writers: an ordinary context writes a list only
// when it is not the base buffer's.
bool DiffersFromBase(SettingsContext *context, uint16_t countItem, uint16_t pointerItem, const void *records,
                     int16_t count, uint32_t recordSize) {
  // A context opened any other way always counts as changed and is written.
  if (context->work->context.openKind != 0) return true;
  if (static_cast<int16_t>(CfgGetBaseItemValue(context, countItem)) != count) return true;
  const void *base = reinterpret_cast<const void *>(static_cast<uintptr_t>(CfgGetBaseItemValue(context, pointerItem)));
  // A base with no block counts as changed; otherwise the bytes are compared, count times
  // recordSize, for example 3 records of 40 bytes compare 120 bytes.
  return !base || std::memcmp(base, records, static_cast<size_t>(count) * recordSize) != 0;
}

int WriteList(HANDLE printer, SettingsContext *context, const FontListKind &kind, uint32_t flags) {
  if (!context || !context->buffer || !context->work) return 0;
  FontListRecord *owned = nullptr;
  const FontListRecord *records = nullptr;
  int16_t count = 0;
  if (flags & kFontsFromDescription) {
    uint32_t n = 0;
    owned = kind.described(context, &n);
    records = owned;
    // The clamp keeps the count inside int16_t: n = 40000 writes 32767 records and stores 32767.
    count = static_cast<int16_t>(n > 0x7fff ? 0x7fff : n);
  } else {
    records = static_cast<const FontListRecord *>(PointerItem(context, kind.pointerItem));
    count = CountItem(context, kind.countItem);
  }
  int written = 0;
  // A null or empty list writes nothing and returns 0, and the stored count is left as it was.
  if (records && count > 0) {
    if ((flags & kFontsIfChanged) &&
        !DiffersFromBase(context, kind.countItem, kind.pointerItem, records, count, sizeof(FontListRecord))) {
      // An unchanged list counts as written without touching printer data.
      written = 1;
    } else {
      // The count is stored only after the records were, so a failed record write leaves the old
      // count in place.
      written = PerSetPrinterDataBinary(printer, records, static_cast<uint32_t>(count) * sizeof(FontListRecord),
                                        kind.recordsValue) &&
                PerSetPrinterDataBinary(printer, &count, sizeof count, kind.countValue);
    }
  }
  CfgFree(owned);
  return written;
}

// The stored count of a list; a missing one makes the description's list
// the printer's first (false when that store failed: nothing to read).
bool StoredCount(HANDLE printer, SettingsContext *context, const char16_t *value, int16_t &count,
                 int (*writeDescribed)(HANDLE, SettingsContext *)) {
  count = 0;
  // The first read succeeding means the printer already has a list.
  if (PerGetPrinterData(printer, &count, sizeof count, value)) return true;
  if (!writeDescribed(printer, context)) return false;
  count = 0;
  // If this second read fails, count stays 0 and the caller finds nothing to load but still
  // reports success.
  PerGetPrinterData(printer, &count, sizeof count, value);
  return true;
}

int ReadList(HANDLE printer, SettingsContext *context, const FontListKind &kind,
             int (*writeDescribed)(HANDLE, SettingsContext *)) {
  if (!context || !context->buffer) return 0;
  // The old block is released and the items cleared before anything is read, so every early return
  // leaves an empty list rather than a stale pointer.
  FreeReplacedBlock(context, kind.pointerItem);
  SetList(context, kind.countItem, kind.pointerItem, 0, nullptr);
  int16_t count = 0;
  // A failed store of the described list is not an error here: the list just stays empty and the
  // result is 1.
  if (!StoredCount(printer, context, kind.countValue, count, writeDescribed)) return 1;
  if (count > 0) {
    const uint32_t bytes = static_cast<uint32_t>(count) * sizeof(FontListRecord);
    void *block = CfgAlloc(bytes);
    if (!block) return 0;
    if (PerGetPrinterData(printer, block, bytes, kind.recordsValue)) {
      // Names from printer data end within their record.
      auto *records = static_cast<FontListRecord *>(block);
      for (int16_t i = 0; i < count; ++i) records[i].name[31] = 0;
      SetList(context, kind.countItem, kind.pointerItem, count, block);
    } else {
      CfgFree(block);
    }
  }
  // 1 only when a nonempty list ended up in the items.
  return CountItem(context, kind.countItem) != 0 ? 1 : 0;
}

// These adapters give StoredCount a writer with its signature that always takes the list from the
// description.
int WriteDescribedDeviceFonts(HANDLE printer, SettingsContext *context) {
  return PerWriteDeviceFonts(printer, context, kFontsFromDescription);
}
int WriteDescribedOptionFonts(HANDLE printer, SettingsContext *context) {
  return PerWriteOptionFonts(printer, context, kFontsFromDescription);
}
int WriteDescribedTable(HANDLE printer, SettingsContext *context) {
  return PerWriteFontTables(printer, context, kFontsFromDescription);
}

// Callers pass indexes from 1; the default form uses the Def names, so i = 2 gives TTFontTable2
// and DevFontTable2, or TTFontDefTable2 and DevFontDefTable2.
void HalfNames(uint32_t i, uint32_t flags, char16_t (&trueType)[32], char16_t (&device)[32]) {
  const bool defaults = (flags & kFontsDefaultsForm) != 0;
  wsprintfW(trueType, defaults ? u"TTFontDefTable%d" : u"TTFontTable%d", static_cast<int>(i));
  wsprintfW(device, defaults ? u"DevFontDefTable%d" : u"DevFontTable%d", static_cast<int>(i));
}

}  // namespace

int PerReadDeviceFonts(HANDLE printer, SettingsContext *context) {
  return ReadList(printer, context, kDeviceFonts, WriteDescribedDeviceFonts);
}

int PerReadOptionFonts(HANDLE printer, SettingsContext *context) {
  return ReadList(printer, context, kOptionFonts, WriteDescribedOptionFonts);
}

// Same order as ReadList, but the pairs come in per index through PerReadFontTables, with flags 0
// so the ordinary value names are read.
int PerReadFontTableList(HANDLE printer, SettingsContext *context) {
  if (!context || !context->buffer) return 0;
  FreeReplacedBlock(context, kTablePointer);
  SetList(context, kTableCount, kTablePointer, 0, nullptr);
  int16_t count = 0;
  if (!StoredCount(printer, context, u"FontTableNum", count, WriteDescribedTable)) return 1;
  if (count <= 0) return 1;
  auto *block = static_cast<FontPairRecord *>(CfgAlloc(static_cast<size_t>(count) * sizeof(FontPairRecord)));
  if (!block) return 0;
  // A record with a missing half drops the whole table.
  if (PerReadFontTables(printer, block, static_cast<uint32_t>(count), 0) != 0) {
    CfgFree(block);
    return 0;
  }
  // Only a table whose every pair was read is put in the items.
  SetList(context, kTableCount, kTablePointer, count, block);
  return 1;
}

// The block is freed unless a history step or the displaced table still holds it.
void PerClearFontTableItems(SettingsContext *context) {
  if (!context || !context->buffer) return;
  FreeReplacedBlock(context, kTablePointer);
  SetList(context, kTableCount, kTablePointer, 0, nullptr);
}

void PerSetFontTableItems(SettingsContext *context, FontPairRecord *records, uint32_t count) {
  if (!context || !context->buffer) return;
  // The items take the caller's block itself; a later read or clear frees it through
  // FreeReplacedBlock. Counts above 0x7fff are clamped.
  SetList(context, kTableCount, kTablePointer, static_cast<int16_t>(count > 0x7fff ? 0x7fff : count), records);
}

int PerReadFontLists(HANDLE printer, SettingsContext *context) {
  const int device = PerReadDeviceFonts(printer, context);
  const int option = PerReadOptionFonts(printer, context);
  const int table = PerReadFontTableList(printer, context);
  // All three lists are read even when an earlier one fails; the result is 1 only if all three
  // succeed.
  return device && option && table ? 1 : 0;
}

int PerWriteDeviceFonts(HANDLE printer, SettingsContext *context, uint32_t flags) {
  return WriteList(printer, context, kDeviceFonts, flags);
}

int PerWriteOptionFonts(HANDLE printer, SettingsContext *context, uint32_t flags) {
  return WriteList(printer, context, kOptionFonts, flags);
}

int PerWriteFontTables(HANDLE printer, SettingsContext *context, uint32_t flags) {
  if (!context || !context->buffer || !context->work) return 0;
  FontPairRecord *owned = nullptr;
  const FontPairRecord *records = nullptr;
  int16_t count = 0;
  if (flags & kFontsFromDescription) {
    uint32_t n = 0;
    owned = RulGetFontTables(context, &n);
    // A description with no table is a success with nothing written.
    if (!owned) return 1;
    records = owned;
    count = static_cast<int16_t>(n > 0x7fff ? 0x7fff : n);
  } else {
    records = static_cast<const FontPairRecord *>(PointerItem(context, kTablePointer));
    count = records ? CountItem(context, kTableCount) : 0;
    // A null block or negative count becomes 0, and a zero table still goes on to store a count of
    // 0.
    if (count < 0) count = 0;
  }
  int written = 1;
  // The default form, or a caller asking for no change test, writes without comparing to the base
  // buffer.
  const bool always = (flags & kFontsDefaultsForm) || !(flags & kFontsIfChanged);
  if (always || DiffersFromBase(context, kTableCount, kTablePointer, records, count, sizeof(FontPairRecord))) {
    written = PerWriteFontTableValues(printer, records, static_cast<uint32_t>(count), flags);
  }
  CfgFree(owned);
  return written;
}

int PerWriteFontTableValues(HANDLE printer, const FontPairRecord *records, uint32_t count, uint32_t flags) {
  // A nonzero count with no records fails before any value is written.
  if (count && !records) return 0;
  for (uint32_t i = 0; i < count; ++i) {
    char16_t trueType[32];
    char16_t device[32];
    HalfNames(i + 1, flags, trueType, device);
    if (!PerSetPrinterDataBinary(printer, records[i].trueTypeName, kHalfBytes, trueType) ||
        !PerSetPrinterDataBinary(printer, records[i].deviceName, kHalfBytes, device)) {
      // A failed half stops the loop, and the count values are then not written.
      return 0;
    }
  }
  const auto stored = static_cast<int16_t>(count);
  // The default form stores its count only under DefFontTableNum; the ordinary form must store
  // both FontTableNum and LastFontTableNum to return 1.
  if (flags & kFontsDefaultsForm) return PerSetPrinterDataBinary(printer, &stored, sizeof stored, u"DefFontTableNum");
  return PerSetPrinterDataBinary(printer, &stored, sizeof stored, u"FontTableNum") &&
                 PerSetPrinterDataBinary(printer, &stored, sizeof stored, u"LastFontTableNum")
             ? 1
             : 0;
}

uint32_t PerReadFontTables(HANDLE printer, FontPairRecord *records, uint32_t count, uint32_t flags) {
  // Returns a Windows error code, 0 meaning every pair was read.
  if (count && !records) return ERROR_NOT_ENOUGH_MEMORY;
  uint32_t error = 0;
  for (uint32_t i = 0; i < count; ++i) {
    char16_t trueType[32];
    char16_t device[32];
    HalfNames(i + 1, flags, trueType, device);
    DWORD type = 0;
    DWORD needed = 0;
    DWORD status = GetPrinterDataW(printer, trueType, &type, reinterpret_cast<BYTE *>(records[i].trueTypeName),
                                   kHalfBytes, &needed);
    // The device half is read only when the TrueType half was.
    if (status == ERROR_SUCCESS) {
      status = GetPrinterDataW(printer, device, &type, reinterpret_cast<BYTE *>(records[i].deviceName), kHalfBytes,
                               &needed);
    }
    records[i].trueTypeName[31] = 0;
    records[i].deviceName[31] = 0;
    // A failed pair gets both names blanked and the loop goes on, so the last failing status is
    // the one returned.
    if (status != ERROR_SUCCESS) {
      records[i].trueTypeName[0] = 0;
      records[i].deviceName[0] = 0;
      error = status;
    }
  }
  return error;
}
