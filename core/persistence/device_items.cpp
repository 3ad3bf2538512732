// The device items of a settings file: the single keys an exact export adds
// after the section and an exact import reads, the item ranges of the
// default section, and nrvflist.txt.
#include <cstring>

#include "core/file_copies.hpp"
#include "core/ini_files.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/model_names.hpp"
#include "core/path_macros.hpp"
#include "core/persistence/bidi_flag.hpp"
#include "core/ini_text.hpp"
#include "core/persistence/item_persistence.hpp"
#include "core/printer_data.hpp"
#include "core/persistence/settings_files.hpp"
#include "core/setting_predicates.hpp"
#include "plat/profile.h"
#include "plat/spooler.h"
#include "plat/text.h"
#include "persistence_items.hpp"
#include "settings_transfer_detail.hpp"

namespace melv::persistence {

namespace {

constexpr uint16_t kLockInfo = item::kdmLockInfoLockInfo;

// The authentication modes a settings file hands to printer data, under the
// names the graphics driver and the UI read them by.
struct AuthenticationItem {
  uint16_t id;
  const char16_t *value;
};
constexpr AuthenticationItem kAuthenticationItems[] = {
    {item::kdmPrnFuncAuthenticationMode, u"AuthenticationMode"},
    {item::kdmPrnFuncAuthenticationSecureMode, u"AuthenticationSecureMode"},
};

// Items whose value in a file is not the context's: the font lists and
// pointers (addresses of this process) and the lock summary.
bool FixedText(SettingsContext *context, uint16_t id, const char16_t *&text) {
  if ((id >= kFontListsFirst && id <= kFontListsLast) || CfgIsPointerItem(id)) {
    text = u"0";
    return true;
  }
  if (id == kLockInfo) {
    text = CfgHasAnyLockInfoBit(context) ? u"1" : u"0";
    return true;
  }
  return false;
}

bool UsablePath(const char16_t *path) { return path && path[0] && path[1] == u':'; }

// A transfer that collects lines for the section of a file.
void StartLines(SettingsTransfer &t, SettingsContext *context, const char16_t *path, const char16_t *section) {
  t.context = context;
  t.path = path;
  lstrcpynW(t.section, section, kIniSectionChars);
}

// The section of a file for the items of a range: in memory, indexed by
// their keys, when found there, else key by key. A value is taken only
// whole.
struct RangeSource {
  char *fileText = nullptr;
  IniKeyIndex *index = nullptr;
  uint32_t cursor = 0;
  IniSource source;

  RangeSource() = default;
  ~RangeSource() {
    PerFreeIniKeyIndex(index);
    PerFreeIniText(fileText);
  }
  // A missing file is read key by key, as an empty one (nothing is created).
  void Load(const char16_t *path, const char16_t *section, SettingsContext *context, uint16_t first, uint16_t last) {
    if (CfgFileExists(path)) fileText = PerLoadIniText(path, 0);
    source.text = fileText ? PerFindIniSection(section, fileText) : nullptr;
    source.cursor = &cursor;
    source.checked = true;
    if (!source.text) {
      source.section = section;
      source.path = path;
      source.normalised = true;
      return;
    }
    const uint32_t count = last >= first ? last - first + 1u : 0u;
    auto *keys = static_cast<const char16_t **>(CfgAlloc(size_t{count} * sizeof(char16_t *) + 1));
    if (!keys) return;  // every key searched line by line
    for (uint32_t i = 0; i < count; ++i) keys[i] = CfgGetItemFieldName(context, static_cast<uint16_t>(first + i));
    index = PerIndexIniKeys(source.text, keys, count);
    source.index = index;
    CfgFree(keys);
  }
  RangeSource(const RangeSource &) = delete;
  RangeSource &operator=(const RangeSource &) = delete;
};

// The items an exact export adds after its section, in order: the
// authentication modes, the lock summary, then the lock-information bits
// and the locked resolution → false when `visit` stopped.
template <typename Visit>
bool ForEachDeviceKey(SettingsContext *context, Visit visit) {
  for (const auto &authentication : kAuthenticationItems) {
    const ItemDescriptor *row = CfgFindDescriptor(context, authentication.id);
    if (row && !visit(*row)) return false;
  }
  for (uint32_t id = kLockInfo; id <= kDeviceItemsLast; ++id) {
    if (id > kLockInfo && id < kLockBitsFirst) continue;
    const ItemDescriptor *row = CfgFindDescriptor(context, static_cast<uint16_t>(id));
    if (row && !visit(*row)) return false;
  }
  return true;
}

enum class AuthenticationImport { kStored, kMissing, kStoreFailed };

// Reads both authentication modes from the file's section, then stores them
// in printer data; a failed store puts back what printer data held.
AuthenticationImport ImportAuthentication(SettingsContext *context, const char16_t *path, const char16_t *section) {
  IniSource source;
  source.section = section;
  source.path = path;
  source.normalised = true;
  source.checked = true;
  ItemDescriptor read[2];
  for (int i = 0; i < 2; ++i) {
    ItemDescriptor *row = CfgFindDescriptor(context, kAuthenticationItems[i].id);
    char16_t number[8];
    if (!row || !TransferDescriptor(*row, section, number, read[i])) return AuthenticationImport::kMissing;
    if (ReadItemFromSource(context, &read[i], source) != IniRead::kTaken) return AuthenticationImport::kMissing;
    CfgMarkItemChanged(context, row);
  }
  uint32_t old[2] = {};
  bool had[2] = {};
  for (int i = 0; i < 2; ++i) {
    had[i] = PerGetPrinterData(context->printer, &old[i], sizeof old[i], kAuthenticationItems[i].value) != 0;
  }
  for (int i = 0; i < 2; ++i) {
    ItemDescriptor stored = read[i];
    stored.key = kAuthenticationItems[i].value;
    if (PerWriteItemToPrinterData(context->printer, context, &stored)) continue;
    for (int j = 0; j < i; ++j) {
      if (had[j]) {
        PerSetPrinterDataBinary(context->printer, &old[j], sizeof old[j], kAuthenticationItems[j].value);
      } else {
        DeletePrinterDataW(context->printer, kAuthenticationItems[j].value);
      }
    }
    return AuthenticationImport::kStoreFailed;
  }
  return AuthenticationImport::kStored;
}

}  // namespace

bool AppendItemLine(SettingsTransfer &t, const ItemDescriptor &row) {
  char16_t number[8];
  ItemDescriptor d;
  if (!TransferDescriptor(row, t.section, number, d)) return true;
  const char16_t *fixed = nullptr;
  if (FixedText(t.context, row.id, fixed)) return AppendLine(t, d.key, fixed);
  if (!t.out.Reserve(522u + 2u * (SizeOfWord(d.sizeWord) + 16u) + 2u)) return false;
  return PerWriteItemToIni(t.context, &d, t.path, t.out.text, &t.out.length) != 0;
}

bool AppendDeviceKeys(SettingsTransfer &t) {
  return ForEachDeviceKey(t.context, [&](const ItemDescriptor &row) { return AppendItemLine(t, row); });
}

bool MergeSectionText(SettingsTransfer &t) {
  char16_t *lines = SectionLines(t.out, nullptr);
  if (!lines) return false;
  const bool written = CfgIniMergeSection(t.section, lines, t.path) != 0;
  CfgFree(lines);
  return written;
}

}  // namespace melv::persistence


int melv::persistence::TransferDeviceItems(const char16_t *path, uint32_t flags, SettingsContext *context,
                                           bool *storeFailed) {
  *storeFailed = false;
  if (!context || !context->work || !context->items) return 0;
  if (flags != kFileImport && flags != kFileExport) return 1;
  if (!UsablePath(path)) return 0;
  char16_t section[kIniSectionChars];
  if (!melv::persistence::ChooseSection(context, flags, section)) return 0;
  if (flags == kFileImport) {
    // Only where the printer data can take them.
    if (!PerCanWritePrinterData(context)) return 1;
    switch (melv::persistence::ImportAuthentication(context, path, section)) {
      case melv::persistence::AuthenticationImport::kStored:
        return 1;
      case melv::persistence::AuthenticationImport::kStoreFailed:
        *storeFailed = true;
        return 0;
      case melv::persistence::AuthenticationImport::kMissing:
        return 0;
    }
    return 0;
  }
  melv::persistence::SettingsTransfer t;
  melv::persistence::StartLines(t, context, path, section);
  return melv::persistence::AppendDeviceKeys(t) && melv::persistence::MergeSectionText(t) ? 1 : 0;
}

int PerTransferDeviceItems(const char16_t *path, uint32_t flags, SettingsContext *context) {
  bool storeFailed = false;
  return melv::persistence::TransferDeviceItems(path, flags, context, &storeFailed);
}

int PerTransferItemRange(const char16_t *path, uint32_t flags, SettingsContext *context, const char16_t *section,
                         char16_t *keyBuffer, uint16_t first, uint16_t last) {
  using namespace melv::persistence;
  if (!context || !context->work || !section || !UsablePath(path)) return 0;
  char16_t normalised[kIniSectionChars] = {};
  const size_t length = static_cast<size_t>(lstrlenW(section));
  if (length >= static_cast<size_t>(kIniSectionChars)) return 0;
  std::memcpy(normalised, section, length * sizeof(char16_t));
  PerBracketsToCommas(normalised);
  char16_t ownKey[8];
  char16_t *key = keyBuffer ? keyBuffer : ownKey;
  const bool reading = (flags & kFileImport) != 0;
  RangeSource source;
  if (reading) source.Load(path, normalised, context, first, last);
  SettingsTransfer lines;
  StartLines(lines, context, path, normalised);
  int result = 1;
  for (uint32_t id = first; id <= last; ++id) {
    if ((flags & kFileNoHeader) && id >= kDeviceItemsFirst && id <= kLogItemsLast) continue;
    ItemDescriptor *row = CfgFindDescriptor(context, static_cast<uint16_t>(id));
    if (!row) continue;
    if (!reading) {
      if (!AppendItemLine(lines, *row)) return 0;
      continue;
    }
    // The font lists and pointers keep their values.
    const char16_t *fixed = nullptr;
    if (FixedText(context, row->id, fixed) && row->id != kLockInfo) continue;
    ItemDescriptor d;
    if (!TransferDescriptor(*row, normalised, key, d)) continue;
    const IniRead read = ReadItemFromSource(context, &d, source.source);
    if (read == IniRead::kTaken) {
      CfgMarkItemChanged(context, row);
    } else if (read != IniRead::kEmpty) {
      result = 0;
    }
  }
  if (!reading && !MergeSectionText(lines)) result = 0;
  return result;
}

int PerWriteSettingsText(SettingsContext *context, uint32_t) {
  using namespace melv::persistence;
  if (!context || !context->work) return 0;
  char16_t path[kIniSectionChars] = {};
  if (!CfgBuildDataDirPath(path, kIniSectionChars - 1, kSettingsTextFile, context)[0]) return 0;
  SettingsTransfer t;
  StartLines(t, context, path, kSettingsTextSection);
  const uint16_t ranges[2][2] = {{kFontListsFirst, kDeviceItemsLast}, {kPostTraysFirst, kCustomMediaLast}};
  for (const auto &range : ranges) {
    for (uint32_t id = range[0]; id <= range[1]; ++id) {
      const ItemDescriptor *row = CfgFindDescriptor(context, static_cast<uint16_t>(id));
      if (row && !AppendItemLine(t, *row)) return 0;
    }
  }
  return WriteSectionText(t) ? 1 : 0;
}

int PerWriteSettingsHeader(const char16_t *path, const char16_t *section, SettingsContext *context) {
  using namespace melv::persistence;
  if (!context || !context->work || !section || !UsablePath(path)) return 0;
  if (lstrlenW(section) >= kIniSectionChars) return 0;
  SettingsTransfer t;
  StartLines(t, context, path, section);
  PerBracketsToCommas(t.section);
  t.flags = kFileExport;
  return WriteHeader(t) && MergeSectionText(t) ? 1 : 0;
}
