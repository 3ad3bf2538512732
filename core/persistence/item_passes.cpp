// The read and write passes over a context's descriptors.
#include <cstring>

#include "core/feature_modules.hpp"
#include "core/ini_paths.hpp"
#include "core/open_scope.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/persistence/bidi_ini.hpp"
#include "core/persistence/custom_media.hpp"
#include "core/persistence/font_lists.hpp"
#include "core/persistence/item_persistence.hpp"
#include "core/persistence/lock_data.hpp"
#include "core/printer_data.hpp"
#include "core/setting_predicates.hpp"
#include "core/system_services.hpp"
#include "item_persistence_detail.hpp"
#include "plat/files.h"

namespace {

// Descriptor indexes the read pass walks: from item 35, leaving out items
// 697-721 (file name, versions, extension block, job binder, environment).
constexpr int kFirstReadIndex = 34;
constexpr int kSkippedFirst = 696;
constexpr int kSkippedLast = 720;

namespace item = melv::item;

constexpr uint16_t kActionItem = item::kdmActionSecurity;
constexpr uint16_t kActionLast = item::kdmAction15;
constexpr const char16_t *kActionKey = u"kdmAction";
constexpr uint16_t kSpecialFirst = item::wdmSpecial1;
constexpr uint16_t kSpecialLast = item::wdmSpecial16;
constexpr uint16_t kSpecialFuncFirst = item::wdmSpecial1Func0;
constexpr uint16_t kSpecialFuncLast = item::wdmSpecial2Func7;
constexpr uint16_t kLockInfoFirst = item::wdmLock0Info;
constexpr uint16_t kLockInfoLast = item::wdmLock15Info;
constexpr uint16_t kCustomFuncFirst = item::wdmCustomFunc0;
constexpr uint16_t kCustomFuncLast = item::wdmCustomFunc31;
constexpr uint16_t kCustomMediaFirst = item::wdmCustomMediaDataNum;
constexpr uint16_t kCustomMediaLast = item::wdmMedia16NameCharSet;

// A lock-information group: one printer-data value for the bits of its
// member range, read and written through the first member's descriptor.
struct LockGroup {
  uint16_t first;
  uint16_t last;
  const char16_t *name;
  uint32_t type;
};
constexpr LockGroup kLockGroups[] = {
    {10386, 10417, u"kdmLockInfo", kTypeU32Unsigned},
    {10418, 10425, u"kdmLock000InfoBit", kTypeU8},
    {10426, 10433, u"kdmLock001InfoBit", kTypeU8},
};

const LockGroup *GroupOf(uint16_t id) {
  for (const LockGroup &g : kLockGroups) {
    if (id >= g.first && id <= g.last) return &g;
  }
  return nullptr;
}

// The first member's descriptor standing for its whole group.
ItemDescriptor GroupDescriptor(const ItemDescriptor &first, const LockGroup &g) {
  ItemDescriptor d = first;
  d.key = g.name;
  d.sizeWord = (first.sizeWord & ~(0x3fu << 24)) | (g.type << 24);
  return d;
}

// Item 211 standing for the sixteen action bits under "kdmAction".
ItemDescriptor ActionDescriptor(const ItemDescriptor &item211) {
  ItemDescriptor d = item211;
  d.key = kActionKey;
  d.sizeWord = (item211.sizeWord & ~(0x3fu << 24)) | (kTypeU16 << 24);
  return d;
}

// The record of the per-item events of a field-name pass; a module that
// sets the answer to 1 keeps the item out.
struct FieldNameEvent {
  uint64_t mode;
  ItemDescriptor *descriptor;
  uint32_t answer;
};

// The record of the end-of-pass events; both fields are 8 bytes wide like
// the mode of the per-item record.
struct PassEvent {
  int64_t area;
  int64_t mode;
};

// A field-name pass stores the item in the ini under its field name →
// false when a module keeps the item out. The switch is made on a copy:
// kept in the context it would move the item's own key for every later
// pass, so the next confirmation would leave a stale value under the old
// key for the next opening to read.
bool SwitchToFieldName(SettingsContext *context, const ItemDescriptor &d, ItemDescriptor &copy, uint32_t event) {
  copy = d;
  FieldNameEvent record{2, &copy, 0};
  CfgBroadcastModuleEvent(context, event, &record);
  if (record.answer == 1) return false;
  copy.key = d.side.fieldName;
  copy.persistence = 2;
  return true;
}

bool InArea(const ItemDescriptor &d, StorageArea area) {
  return area == StorageArea::All || static_cast<int>(AreaOfWord(d.sizeWord)) == static_cast<int>(area);
}

bool CustomMediaOn(SettingsContext *context) { return PerIsCustomMediaOn(context) != 0; }

bool SkipsIni(SettingsContext *context) {
  return context->work->context.openKind == 1 || (context->work->context.mode & 0x3010000u) != 0;
}

// What a read pass takes its stored values from, each looked up once: the
// printer's data values, read at the first printer-data item, and the
// per-printer ini's path and whether the file is there, decided at the
// first ini item (a missing ini holds no item).
struct PassSources {
  HANDLE printer;
  SettingsContext *context;
  PrinterDataValues values{};
  bool valuesRead = false;
  bool iniDecided = false;
  bool iniPresent = false;
  char16_t iniPath[kPathBufferChars] = {};

  PassSources(HANDLE p, SettingsContext *c) : printer(p), context(c) {}
  ~PassSources() { PerFreePrinterDataValues(&values); }
  PassSources(const PassSources &) = delete;
  PassSources &operator=(const PassSources &) = delete;

  const PrinterDataValues *printerData() {
    if (const PrinterDataValues *scoped = CfgScopedPrinterData(printer)) return scoped;  // an open's
    if (!valuesRead) PerLoadPrinterDataValues(printer, &values);
    valuesRead = true;
    return &values;
  }
  // The path to read an ini item through; null when the ini is missing.
  const char16_t *ini() {
    if (!iniDecided) {
      iniDecided = true;
      const char16_t *path = CfgGetPrinterIniPath(context);
      if (path) std::memcpy(iniPath, path, sizeof iniPath);
      iniPath[kPathBufferChars - 1] = 0;
      // A path without a drive letter makes every read a no-op anyway.
      iniPresent = iniPath[0] && iniPath[1] == u':' && GetFileAttributesW(iniPath) != INVALID_FILE_ATTRIBUTES;
    }
    return iniPresent ? iniPath : nullptr;
  }
};

// The group value, or when only the old per-member values exist, the
// members from them and then the group value written from the result.
void ReadLockGroup(PassSources &sources, ItemDescriptor &first, const LockGroup &g) {
  HANDLE printer = sources.printer;
  SettingsContext *context = sources.context;
  const PrinterDataValues *values = sources.printerData();
  ItemDescriptor group = GroupDescriptor(first, g);
  uint8_t probe[4];
  const uint32_t size = SizeOfWord(group.sizeWord);
  if (values->loaded ? PerFindPrinterDataValue(values, probe, size, g.name) : PerGetPrinterData(printer, probe, size, g.name)) {
    PerReadItemFromPrinterData(printer, context, &group, values);
    return;
  }
  bool any = false;
  for (uint16_t id = g.first; id <= g.last; ++id) {
    ItemDescriptor *member = CfgFindDescriptor(context, id);
    if (!member || !member->key || !member->key[0]) continue;
    if (PerReadItemFromPrinterData(printer, context, member, values)) any = true;
  }
  if (any) PerWriteItemToPrinterData(printer, context, &group);
}

// 1 when the item's value equals the base copy.
bool EqualsBase(SettingsContext *context, const ItemDescriptor &d) {
  if (IsBitType(TypeOfWord(d.sizeWord))) {
    return (CfgReadItemValue(context, &d) != 0) == (CfgReadBaseItemValue(context, &d) != 0);
  }
  const uint8_t *now = CfgGetItemAddress(context, &d);
  const uint8_t *base = CfgGetBaseItemAddress(context, &d);
  return now && base && std::memcmp(now, base, SizeOfWord(d.sizeWord)) == 0;
}

// The pass's ini items, kept for one merged write per section at the end of
// the pass: each single write replaces the whole file. Without memory for
// the list each item is written at once, as before.
class PassIniItems {
 public:
  PassIniItems(SettingsContext *context, int capacity)
      : context_(context),
        rows_(static_cast<ItemDescriptor *>(CfgAlloc(static_cast<size_t>(capacity) * sizeof(ItemDescriptor)))),
        capacity_(rows_ ? capacity : 0) {}
  ~PassIniItems() { CfgFree(rows_); }
  PassIniItems(const PassIniItems &) = delete;
  PassIniItems &operator=(const PassIniItems &) = delete;

  void add(const ItemDescriptor &d) {
    if (count_ < capacity_) {
      rows_[count_++] = d;
    } else {
      PerWriteItemToIni(context_, &d, nullptr);
    }
  }
  void write() {
    PerWriteItemsToIni(context_, rows_, count_, nullptr);
    count_ = 0;
  }

 private:
  SettingsContext *context_;
  ItemDescriptor *rows_;
  int capacity_;
  int count_ = 0;
};

}  // namespace

int PerReadLockBitGroups(HANDLE printer, SettingsContext *context) {
  if (!context || !context->items || !context->work) return 1;
  PassSources sources(printer, context);
  for (const LockGroup &g : kLockGroups) {
    if (g.first == kLockGroups[0].first) continue;  // the lock-information word is no bit group
    if (ItemDescriptor *first = CfgFindDescriptor(context, g.first)) ReadLockGroup(sources, *first, g);
  }
  if (ItemDescriptor *resolution = CfgFindDescriptor(context, item::kdmLockDstResolutionBoth)) {
    PerReadItemFromPrinterData(printer, context, resolution, sources.printerData());
  }
  return 1;
}

int PerReadItemsByClass(HANDLE printer, SettingsContext *context, StorageArea area, ReadPassMode mode,
                        RemoteMgmtApi *remote) {
  const bool fromServer = remote && (static_cast<int>(mode) & static_cast<int>(ReadPassMode::FromServer));
  if (!context || !context->items || !context->work) return 1;
  CfgLockTseMutex(context);
  ItemDescriptorTable *table = context->items;
  ItemDescriptor action{};
  bool metAction = false;
  bool specialsDue = false;
  PassSources sources(printer, context);
  for (int i = kFirstReadIndex; i < table->count; ++i) {
    if (i >= kSkippedFirst && i <= kSkippedLast) continue;
    ItemDescriptor *row = &table->rows[i];
    if (!InArea(*row, area)) continue;
    ItemDescriptor named;
    if (mode == ReadPassMode::FieldNames) {
      if (!SwitchToFieldName(context, *row, named, kEventReadItem)) continue;
      row = &named;
    }
    ItemDescriptor &d = *row;
    // The special functions come from the user-information ini at the end;
    // the lock words are the lock module's, told by command 312.
    if (d.id >= kSpecialFirst && d.id <= kSpecialLast) {
      if (CfgIsBuildFeatureOn(d.id - kSpecialFirst)) specialsDue = true;
      continue;
    }
    if (d.id >= kLockInfoFirst && d.id <= kLockInfoLast) {
      if (d.id == kLockInfoFirst) CfgSendModuleCommand(context, kCommandApplyLockData);
      continue;
    }
    if (d.id >= kSpecialFuncFirst && d.id <= kSpecialFuncLast) {
      CfgWriteItemValue(context, &d, CfgIsBuildFeatureOn(d.id - kSpecialFuncFirst) ? 1 : 0);
      continue;
    }
    if (AreaOfWord(d.sizeWord) == 2 && d.persistence == 1) {
      if (const LockGroup *g = GroupOf(d.id)) {
        if (d.id == g->first) ReadLockGroup(sources, d, *g);
        continue;
      }
      // The custom media are one record of their own.
      if (CustomMediaOn(context) && d.id >= kCustomMediaFirst && d.id <= kCustomMediaLast) {
        if (d.id == kCustomMediaFirst) PerReadCustomMediaData(printer, context);
        continue;
      }
      if (fromServer) {
        PerReadPrinterDataFromServer(printer, context, &d, remote);
      } else {
        PerReadItemFromPrinterData(printer, context, &d, sources.printerData());
      }
      continue;
    }
    if (d.persistence != 2 || SkipsIni(context)) continue;
    if (d.id > kActionItem && d.id <= kActionLast) continue;
    if (d.id == kActionItem) {
      action = d;
      metAction = true;
      continue;
    }
    if (const char16_t *ini = sources.ini()) PerReadItemFromIni(context, &d, ini);
  }
  if (metAction) {
    ItemDescriptor word = ActionDescriptor(action);
    if (const char16_t *ini = sources.ini()) PerReadItemFromIni(context, &word, ini);
  }
  PassEvent done{static_cast<int>(area), static_cast<int>(mode)};
  CfgBroadcastModuleEvent(context, kEventReadDone, &done);
  if (CfgIsDefaultLocked(context)) PerReadLockDefaultData(printer, context);
  if (specialsDue) PerReadSpecialFunctions(context);
  CfgUnlockTseMutex(context);
  return 1;
}

int PerReadItemsFromPrinterData(HANDLE printer, SettingsContext *context, StorageArea area, ReadPassMode mode) {
  return PerReadItemsByClass(printer, context, area, mode);
}

int PerReadSettingsFromPrinterData(HANDLE printer, SettingsSelector selector, SettingsContext *context) {
  if (selector == SettingsSelector::All) {
    PerReadItemsFromPrinterData(printer, context, StorageArea::All, ReadPassMode::Ordinary);
    PerReadFontLists(printer, context);
  } else if (selector == SettingsSelector::DeviceModeAndExtended) {
    PerReadItemsFromPrinterData(printer, context, StorageArea::Extended, ReadPassMode::Ordinary);
    PerReadItemsFromPrinterData(printer, context, StorageArea::DeviceMode, ReadPassMode::Ordinary);
  } else if (selector == SettingsSelector::Device) {
    PerReadItemsFromPrinterData(printer, context, StorageArea::Device, ReadPassMode::Ordinary);
    PerReadFontLists(printer, context);
  }
  return 1;
}

int PerRefreshPrinterSettings(SettingsContext *context) {
  if (!context) return 1;
  PerReadSettingsFromPrinterData(context->printer, SettingsSelector::All, context);
  PerPromoteBidiIniSettings(context);
  return 1;
}

int PerWriteItemsByClass(HANDLE printer, SettingsContext *context, StorageArea area, WritePassFlags flags) {
  if (!context || !context->items || !context->work) return 1;
  CfgLockTseMutex(context);
  ItemDescriptorTable *table = context->items;
  const bool compareBase = context->work->context.openKind == 0 && area == StorageArea::Device &&
                           context->work->context.baseBuffer && !HasWriteFlag(flags, WritePassFlags::Unchanged);
  const bool clientSide = context->work->context.clientSide == 1;
  ItemDescriptor action{};
  bool metAction = false;
  PassIniItems iniItems(context, table->count + 1);  // and the action word
  for (int i = 0; i < table->count; ++i) {
    ItemDescriptor *row = &table->rows[i];
    const bool customFunc = row->id >= kCustomFuncFirst && row->id <= kCustomFuncLast;
    if (HasWriteFlag(flags, WritePassFlags::CustomFuncs) && !customFunc) continue;
    if (HasWriteFlag(flags, WritePassFlags::DeviceItems) && !PerIsPrinterDataItem(row)) continue;
    if (!InArea(*row, area)) continue;
    ItemDescriptor named;
    if (flags == WritePassFlags::FieldNames) {
      if (!SwitchToFieldName(context, *row, named, kEventWriteItem)) continue;
      row = &named;
    }
    ItemDescriptor &d = *row;
    if (d.id >= item::kdmFontTableNum && d.id <= item::kdmOptionFont) continue;  // the font lists store themselves
    if (const LockGroup *g = GroupOf(d.id); g && d.persistence == 1) {
      if (d.id == g->first) {
        ItemDescriptor group = GroupDescriptor(d, *g);
        PerWriteItemToPrinterData(printer, context, &group);
      }
      continue;
    }
    if ((d.id == item::kdmLogCodeUse || d.id == item::kdmLogCode) && clientSide &&
        CfgGetItemValue(context, item::kdmServerLogCode) == 0) {
      continue;
    }
    if (compareBase && EqualsBase(context, d)) continue;
    if (d.id > kActionItem && d.id <= kActionLast) continue;
    if (d.id == kActionItem) {
      action = d;
      metAction = true;
      continue;
    }
    if (d.persistence == 2) {
      iniItems.add(d);
    } else {
      PerWriteItem(printer, context, &d, nullptr);
    }
  }
  if (metAction && action.persistence == 2) iniItems.add(ActionDescriptor(action));
  iniItems.write();
  if (HasWriteFlag(flags, WritePassFlags::DeviceItems) && CustomMediaOn(context)) {
    PerWriteCustomMediaData(printer, context);
  }
  PassEvent done{static_cast<int>(area), static_cast<int64_t>(static_cast<uint32_t>(flags) & 0x7fffffffu)};
  CfgBroadcastModuleEvent(context, kEventWriteDone, &done);
  CfgUnlockTseMutex(context);
  if (area == StorageArea::Extended && flags == WritePassFlags::None) {
    return PerWriteItemsByClass(printer, context, StorageArea::Extended, WritePassFlags::FieldNames);
  }
  return 1;
}

int CfgSaveArea3ToIni(SettingsContext *context) {
  return PerWriteItemsByClass(context ? context->printer : nullptr, context, StorageArea::Extended,
                              WritePassFlags::FieldNames);
}

int PerWriteItemsToPrinterData(HANDLE printer, SettingsContext *context) {
  PerWriteItemsByClass(printer, context, StorageArea::Extended, WritePassFlags::None);
  PerWriteItemsByClass(printer, context, StorageArea::DeviceMode, WritePassFlags::None);
  return 1;
}
