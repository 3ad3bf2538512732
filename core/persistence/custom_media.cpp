// Custom-media records in printer data and the special-function items of
// the user-information ini.
#include "core/persistence/custom_media.hpp"

#include <algorithm>
#include <cstring>

#include "core/driver_folder.hpp"
#include "core/feature_modules.hpp"
#include "core/ini_files.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/model_lookups.hpp"
#include "core/path_macros.hpp"
#include "core/printer_data.hpp"
#include "core/printer_strings.hpp"
#include "persistence_items.hpp"
#include "plat/format.h"
#include "plat/security.h"
#include "plat/text.h"

namespace item = melv::item;
using melv::persistence::kSpecialCount;
using melv::persistence::kSpecialFirst;

namespace {

// The build-feature number that PerIsCustomMediaOn checks.
constexpr uint32_t kCustomMediaFeature = 12;
// Includes the terminating zero, so at most 256 name bytes are copied.
constexpr uint32_t kNameBytes = 257;  // the name items' size
constexpr int kUserInfoPathChars = 260;
constexpr int kSectionChars = 261;

// Sizes the printer-data array, even when it is larger than the custom-media table.
uint32_t Capacity(SettingsContext *context) {
  return static_cast<uint32_t>(CfgGetItemValue(context, item::wdmCustomMediaMaxNum));
}

// The slots a loop may visit: the table's rows, at most the capacity.
int SlotCount(SettingsContext *context) {
  // For example, a capacity of 40 with 20 table slots gives 20, and a capacity of 5 gives 5.
  return static_cast<int>(std::min<uint32_t>(Capacity(context), kCustomMediaSlots));
}

void WriteName(SettingsContext *context, uint16_t id, const char *name, size_t length) {
  // The name is handed over as the address of a local, zero-filled copy, so it ends in a zero even
  // when the record's field is full.
  char text[kNameBytes] = {};
  std::memcpy(text, name, std::min<size_t>(length, kNameBytes - 1));
  CfgSetItemValue(context, id, reinterpret_cast<uintptr_t>(text));
}

// The section of the user-information ini its "SectionName" selects, into
// dst → false when it selects none.
bool SelectedSection(SettingsContext *context, const char16_t *file, char16_t *dst) {
  // An absent key reads as empty. Any kind other than User, Driver or Printer leaves name null and
  // selects no section.
  char16_t kind[16] = {};
  CfgIniReadString(u"Common", u"SectionName", u"", kind, 16, file);
  const char16_t *name = nullptr;
  if (lstrcmpiW(kind, u"User") == 0) {
    // dst must hold UNLEN + 1 characters. The kSectionChars buffer the caller passes holds that
    // many.
    DWORD size = UNLEN + 1;
    if (!GetUserNameW(dst, &size) || !dst[0]) return false;
    return true;
  }
  if (lstrcmpiW(kind, u"Driver") == 0) name = CfgGetDriverName(context);
  if (lstrcmpiW(kind, u"Printer") == 0) name = CfgGetPrinterName(context);
  if (!name || !name[0]) return false;
  // The driver or printer name is cut to kSectionChars, terminator included.
  lstrcpynW(dst, name, kSectionChars);
  return true;
}

}  // namespace

int PerIsCustomMediaOn(SettingsContext *context) {
  // Answers 1 only when both model flag 1 and the build feature are on.
  return context && context->work && CfgHasModelFlag(context, 1) && CfgIsBuildFeatureOn(kCustomMediaFeature) ? 1
                                                                                                              : 0;
}

void PerResetCustomMedia(SettingsContext *context) {
  if (!context || !context->buffer) return;
  // After a reset the count equals the capacity. Each visited row has base type 1 and an empty
  // name and character set.
  CfgSetItemValue(context, item::wdmCustomMediaDataNum, Capacity(context));
  int n = 0;
  // The table ends at its first row whose number is 0, or at kCustomMediaSlots.
  for (const CustomMediaRow *row = CfgGetCustomMediaTable(); row->number && n < kCustomMediaSlots; ++row, ++n) {
    CfgSetItemValue(context, row->quotItem, 1);
    CfgSetItemValue(context, row->nameItem, 0);
    CfgSetItemValue(context, row->charSetItem, 0);
  }
}

int PerReadCustomMediaData(HANDLE printer, SettingsContext *context) {
  if (!context || !context->buffer) return 0;
  PerResetCustomMedia(context);
  uint16_t stored = 0;
  // A missing or zero count leaves the reset values and answers 0.
  if (!PerGetPrinterData(printer, &stored, sizeof stored, u"CustomMediaDataNum") || stored == 0) return 0;
  const uint32_t capacity = Capacity(context);
  if (capacity == 0) return 0;
  auto *records = static_cast<CustomMediaRecord *>(CfgAlloc(capacity * sizeof(CustomMediaRecord)));
  if (!records) return 0;
  int read = 0;
  // The whole capacity-sized array is read, however many records are in use.
  if (PerGetPrinterData(printer, records, capacity * sizeof(CustomMediaRecord), u"CustomMediaData")) {
    // For example, a stored count of 30, a capacity of 25 and 20 slots give a count of 20.
    const int count = std::min<int>(stored, SlotCount(context));
    CfgSetItemValue(context, item::wdmCustomMediaDataNum, static_cast<uint64_t>(count));
    const CustomMediaRow *row = CfgGetCustomMediaTable();
    for (int slot = 0; slot < count && row->number; ++slot, ++row) {
      const CustomMediaRecord &record = records[slot];
      CfgSetItemValue(context, row->quotItem, record.baseMediaType);
      WriteName(context, row->nameItem, record.name, strnlen(record.name, sizeof record.name));
      CfgSetItemValue(context, row->charSetItem, record.charSet);
    }
    // Answers 1 only when the array itself was read. A failed read still leaves the reset values
    // in place.
    read = 1;
  }
  CfgFree(records);
  return read;
}

int PerWriteCustomMediaData(HANDLE printer, SettingsContext *context) {
  if (!context || !context->buffer) return 0;
  const uint32_t capacity = Capacity(context);
  // At least one record is allocated, so a zero capacity still gets a block. The write below then
  // sends zero bytes.
  const size_t bytes = std::max<uint32_t>(capacity, 1) * sizeof(CustomMediaRecord);
  auto *records = static_cast<CustomMediaRecord *>(CfgAlloc(bytes));
  if (!records) return 0;
  const int slots = SlotCount(context);
  const CustomMediaRow *row = CfgGetCustomMediaTable();
  for (int slot = 0; slot < slots && row->number; ++slot, ++row) {
    CustomMediaRecord &record = records[slot];
    record.baseMediaType = static_cast<uint32_t>(CfgGetItemValue(context, row->quotItem));
    record.charSet = static_cast<uint32_t>(CfgGetItemValue(context, row->charSetItem));
    ItemDescriptor *name = nullptr;
    const uint64_t address = CfgGetItemValue(context, row->nameItem, &name);
    const auto *text = reinterpret_cast<const char *>(static_cast<uintptr_t>(address));
    if (text && name) {
      // The copy is bounded both by the name item's size and by the record's field less one byte.
      const size_t most = std::min<size_t>(SizeOfWord(name->sizeWord), sizeof record.name - 1);
      std::memcpy(record.name, text, strnlen(text, most));
    }
  }
  // The count written is the item's count clamped to the visited slots.
  const auto count = static_cast<uint16_t>(
      std::min<uint64_t>(CfgGetItemValue(context, item::wdmCustomMediaDataNum), static_cast<uint64_t>(slots)));
  const uint32_t arrayBytes = capacity * static_cast<uint32_t>(sizeof(CustomMediaRecord));
  // The count goes first. If it fails, the array is not written.
  const int stored = PerSetPrinterDataBinary(printer, &count, sizeof count, u"CustomMediaDataNum") &&
                     PerSetPrinterDataBinary(printer, records, arrayBytes, u"CustomMediaData");
  CfgFree(records);
  return stored ? 1 : 0;
}

void PerReadSpecialFunctions(SettingsContext *context) {
  if (!context || !context->buffer) return;
  char16_t file[kUserInfoPathChars] = {};
  char16_t section[kSectionChars] = {};
  bool prepared = false;
  bool failed = false;
  for (int i = 0; i < kSpecialCount; ++i) {
    // Special item i reads key "Function<i+1>"; for example, i = 0 reads "Function1", defaulting
    // to 0. A build feature that is off sets the item to 0.
    const auto id = static_cast<uint16_t>(kSpecialFirst + i);
    if (failed || !CfgIsBuildFeatureOn(static_cast<uint32_t>(i))) {
      CfgSetItemValue(context, id, 0);
      continue;
    }
    // The file and section are looked up once, at the first enabled item. A failure there sets
    // that item and every later one to 0.
    if (!prepared) {
      prepared = true;
      const char16_t *driverIni = CfgGetDriverIniPath(context);
      if (driverIni && CfgDriverIniHasSections(context, driverIni))
        CfgIniReadString(CfgGetPrinterName(context), u"UserInfomationFile", u"", file, kUserInfoPathChars, driverIni);
      if (file[0]) CfgExpandSystemMacros(file, kUserInfoPathChars, context);
      failed = !file[0] || !SelectedSection(context, file, section);
      if (failed) {
        CfgSetItemValue(context, id, 0);
        continue;
      }
    }
    char16_t key[16];
    wsprintfW(key, u"Function%d", i + 1);
    CfgSetItemValue(context, id, CfgIniReadInt(section, key, 0, file));
  }
}
