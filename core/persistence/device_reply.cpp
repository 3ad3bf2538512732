// The full and the version parse of a device reply, and the record parsers
// of options, memory, versions, custom media and the kind-15 records. The
// tray records are device_trays.cpp.
#include "core/persistence/custom_media.hpp"
#include "core/persistence/device_reply.hpp"

#include <cstring>
#include <initializer_list>

#include "core/buffer_fields.hpp"
#include "core/feature_modules.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/model_lookups.hpp"
#include "core/model_names.hpp"
#include "core/model_rules.hpp"
#include "core/persistence/bidi_library.hpp"
#include "core/persistence/device_options.hpp"
#include "core/persistence/item_persistence.hpp"
#include "core/settings_context.hpp"
#include "core/settings_queries.hpp"

namespace item = melv::item;

namespace {

// Fixed id lists of the option and tray bits a parse starts from.
constexpr int kClearedLists[] = {6, 7, 8};
constexpr uint32_t kMemoryTypeFast = 2;  // the reply's value that the item stores as 0

uint32_t WordAt(const BidiRecord &record, uint32_t i) {
  uint32_t word = 0;
  std::memcpy(&word, record.bytes + 4u * i, 4);
  return word;
}

// The words a record delivered, at most its entries when it gave a count.
uint32_t WordsOf(const BidiRecord &record) {
  const uint32_t words = record.size / 4;
  if (record.entries < 0) return 0;
  const auto entries = static_cast<uint32_t>(record.entries);
  return entries < words ? entries : words;
}

// Area 2 of the current buffer when it lies wholly inside the buffer.
uint8_t *WholeArea2(SettingsContext *context) {
  uint8_t *buffer = CfgGetSettingsBuffer(context);
  uint8_t *area = CfgGetArea2(context);
  if (!buffer || !area || area < buffer || area - buffer + uint64_t{kArea2Size} > kSettingsBufferSize) return nullptr;
  return area;
}

void ClearDeviceBits(SettingsContext *context) {
  for (int list : kClearedLists) {
    const FixedIdListRow *row = CfgGetFixedIdList(list);
    for (uint32_t i = 0; row && i < row->count; ++i) CfgSetItemValue(context, static_cast<uint16_t>(row->ids[i]), 0);
  }
}

// A text record (code) into a narrow item → 1 done or absent, 0 refused.
int ParseTextRecord(const NORVE_BIDI_API *ops, HANDLE reply, uint32_t code, uint16_t id, SettingsContext *context) {
  BidiRecord record{};
  if (PerFetchBidiRecord(ops, reply, code, 0, &record) != 1) return 0;
  const int stored = record.size == 0 || PerStoreNarrowText(context, id, record.bytes, record.size);
  PerFreeBidiRecord(&record);
  return stored;
}

// A kind-15 text record into a narrow item → 1 stored, 0 absent or refused
// by the library, -1 too large or no memory.
int ParseKindText(const NORVE_BIDI_API *ops, HANDLE reply, uint32_t code, uint16_t id, SettingsContext *context) {
  BidiRecord record{};
  const int got = PerFetchBidiKindRecord(ops, reply, code, 0, &record);
  if (got != 1) return got;
  int stored = 0;
  if (record.size > 0) stored = PerStoreNarrowText(context, id, record.bytes, record.size) ? 1 : -1;
  PerFreeBidiRecord(&record);
  return stored;
}

// The sub-query of kind 15 → the reply to read, or null (the error kept).
HANDLE SubQuery(const NORVE_BIDI_API *ops, HANDLE handle, HANDLE reply, SettingsContext *context) {
  HANDLE sub = reply;
  if (!ops || !ops->SubQuery || !PerBidiCallSucceeded(ops->SubQuery(handle, &sub, BIDI_KIND_DEVICE, 1))) {
    PerRecordBidiError(context);
    return nullptr;
  }
  return sub;
}

// The next zero-terminated name of a names record at *at, bounded by it.
const uint8_t *NextName(const BidiRecord &names, uint32_t *at, uint32_t *length) {
  if (*at >= names.size) return nullptr;
  const uint8_t *name = names.bytes + *at;
  uint32_t n = 0;
  while (*at + n < names.size && name[n] != 0) ++n;
  *length = n;
  *at += n + 1;
  return name;
}

}  // namespace

int PerIsCustomMediaFeatureOn(SettingsContext *context) {
  return CfgHasModelFlag(context, 1) && CfgIsBuildFeatureOn(11) && CfgIsBuildFeatureOn(12) ? 1 : 0;
}

int PerStoreNarrowText(SettingsContext *context, uint16_t id, const uint8_t *text, uint32_t size) {
  ItemDescriptor *descriptor = CfgFindDescriptor(context, id);
  const uint32_t itemSize = descriptor ? SizeOfWord(descriptor->sizeWord) : 0;
  if (itemSize == 0) return 0;
  auto *value = static_cast<uint8_t *>(CfgAlloc(itemSize));
  if (!value) return 0;
  const uint32_t n = size < itemSize - 1 ? size : itemSize - 1;
  if (text && n) std::memcpy(value, text, n);
  // The buffer is zero-filled: a text stops at its first zero whatever
  // followed it in the record.
  CfgWriteItemValue(context, descriptor, reinterpret_cast<uintptr_t>(value));
  CfgFree(value);
  return 1;
}

int PerParseOptionRecords(const NORVE_BIDI_API *ops, HANDLE reply, SettingsContext *context) {
  BidiRecord record{};
  if (PerFetchBidiRecord(ops, reply, BIDI_RECORD_OPTIONS, 0, &record) != 1) return 0;
  uint32_t oneStepCount = 0;
  for (uint32_t i = 0, n = WordsOf(record); i < n; ++i) {
    const uint32_t code = WordAt(record, i);
    // The finisher codes CfgIsListedOptionCode names feed a step this build
    // leaves out; they map to no item.
    const auto id = static_cast<uint16_t>(CfgMapDeviceCode(CfgGetReplyCodeItemMap(), code));
    if (id == 0) continue;
    CfgStoreFetchedOption(0, id, 1, context);
    CfgSetOneStepOptionNum(id, code, &oneStepCount, context);
  }
  PerFreeBidiRecord(&record);
  return 1;
}

int PerParseMemoryRecord(const NORVE_BIDI_API *ops, HANDLE reply, SettingsContext *context) {
  BidiRecord record{};
  if (PerFetchBidiRecord(ops, reply, BIDI_RECORD_MEMORY, 4, &record) != 1) return 0;
  int ok = 1;
  if (record.size > 0 && record.size < 4) {
    ok = 0;  // a broken record
  } else if (record.size >= 4) {
    CfgSetItemValue(context, item::kdmPrinterMemory, WordAt(record, 0) >> 10);
  }
  PerFreeBidiRecord(&record);
  return ok;
}

int PerParseSystemVersion(const NORVE_BIDI_API *ops, HANDLE reply, SettingsContext *context) {
  return ParseTextRecord(ops, reply, BIDI_RECORD_SYSTEM_VERSION, item::kdmSystemVersion, context);
}

int PerParseCustomMediaRecords(const NORVE_BIDI_API *ops, HANDLE reply, SettingsContext *context) {
  PerResetCustomMedia(context);
  BidiRecord count{}, codes{}, names{}, charsets{};
  int ok = PerFetchBidiRecord(ops, reply, BIDI_RECORD_MEDIA_COUNT, 4, &count) == 1 &&
           PerFetchBidiRecord(ops, reply, BIDI_RECORD_MEDIA_CODES, 0, &codes) == 1 &&
           PerFetchBidiRecord(ops, reply, BIDI_RECORD_MEDIA_NAMES, 0, &names) == 1 &&
           PerFetchBidiRecord(ops, reply, BIDI_RECORD_MEDIA_CHARSETS, 0, &charsets) == 1;
  if (ok && count.size > 0) {
    uint32_t n = count.entries > 0 ? static_cast<uint32_t>(count.entries) : 0;
    const uint32_t bounds[] = {codes.size / 4, charsets.size / 4, static_cast<uint32_t>(kCustomMediaSlots)};
    for (uint32_t bound : bounds) n = n < bound ? n : bound;
    ItemDescriptor *mediaType = CfgFindDescriptor(context, item::kdmMediaType);
    const CustomMediaRow *row = CfgGetCustomMediaTable();
    uint32_t filled = 0, at = 0, length = 0;
    for (; filled < n && row && row->number != 0; ++filled, ++row) {
      const uint8_t *name = NextName(names, &at, &length);
      if (!name) break;
      const uint32_t value = CfgMapDeviceCode(CfgGetMediaTypeCodeMap(), WordAt(codes, filled));
      CfgSetItemValue(context, row->quotItem, value && CfgIsValueOffered(context, mediaType, value) ? value : 1);
      if (!PerStoreNarrowText(context, row->nameItem, name, length)) ok = 0;
      CfgSetItemValue(context, row->charSetItem, WordAt(charsets, filled));
    }
    CfgSetItemValue(context, item::wdmCustomMediaDataNum, filled);
  }
  for (BidiRecord *record : {&count, &codes, &names, &charsets}) PerFreeBidiRecord(record);
  return ok ? 1 : 0;
}

int PerParseKind15Records(const NORVE_BIDI_API *ops, HANDLE handle, HANDLE reply, SettingsContext *context) {
  HANDLE sub = SubQuery(ops, handle, reply, context);
  if (!sub) return 1;
  BidiRecord memory{};
  const int got = PerFetchBidiKindRecord(ops, sub, BIDI_DEVICE_MEMORY_TYPE, 4, &memory);
  if (got < 0) return 0;
  if (got == 1) {
    const bool none = memory.size == 0;
    const uint32_t type = none ? 0 : WordAt(memory, 0);
    PerFreeBidiRecord(&memory);
    CfgSetItemValue(context, item::kdmMemoryType, type == kMemoryTypeFast ? 0 : 1);
    if (none) return 1;
  }
  const int emulation = ParseKindText(ops, sub, BIDI_DEVICE_EMULATION_VERSION, item::kdmEmulationVersion, context);
  if (emulation < 0) return 0;
  if (emulation == 1 && ParseKindText(ops, sub, BIDI_DEVICE_OTHER, item::kdmOther, context) < 0) return 0;
  return 1;
}

int PerParseEmulationVersion(const NORVE_BIDI_API *ops, HANDLE handle, HANDLE reply, SettingsContext *context) {
  HANDLE sub = SubQuery(ops, handle, reply, context);
  if (!sub) return 1;
  return ParseKindText(ops, sub, BIDI_DEVICE_EMULATION_VERSION, item::kdmEmulationVersion, context) < 0 ? 0 : 1;
}

int PerParseVersionReply(const NORVE_BIDI_API *ops, HANDLE handle, HANDLE reply, SettingsContext *context) {
  if (!PerParseSystemVersion(ops, reply, context)) return 0;
  return PerParseEmulationVersion(ops, handle, reply, context);
}

int PerParseDeviceReply(const NORVE_BIDI_API *ops, HANDLE handle, HANDLE reply, SettingsContext *context) {
  uint8_t *area = WholeArea2(context);
  if (!area) return 0;
  auto *saved = static_cast<uint8_t *>(CfgAlloc(kArea2Size));
  if (!saved) return 0;
  std::memcpy(saved, area, kArea2Size);
  // The tray parse also sets kdmBidiFunc, which lives in the device mode.
  const uint32_t savedFunction = CfgGetBidiFunc(context);
  ClearDeviceBits(context);
  bool ok = PerParseTrayRecords(ops, reply, context) && PerParseOptionRecords(ops, reply, context) &&
            PerParseMemoryRecord(ops, reply, context) && PerParseSystemVersion(ops, reply, context) &&
            (!PerIsCustomMediaFeatureOn(context) || PerParseCustomMediaRecords(ops, reply, context));
  if (ok) {
    CfgBroadcastModuleEvent(context, kEventDeviceReplyParsed, nullptr);
    ok = PerParseKind15Records(ops, handle, reply, context) != 0;
  }
  if (ok) {
    PerWriteItemsByClass(context->printer, context, StorageArea::Device, WritePassFlags::DeviceItems);
  } else {
    std::memcpy(area, saved, kArea2Size);
    CfgSetBidiFunc(context, savedFunction);
  }
  CfgFree(saved);
  return ok ? 1 : 0;
}
