// The settings-file engine: one section of a settings file, its header and
// the walk over the item descriptors that reads or writes the items the
// transfer flags let through.
#include <cstring>

#include "core/build_variant.hpp"
#include "core/feature_modules.hpp"
#include "core/hooks.hpp"
#include "core/items.hpp"
#include "core/language_codes.hpp"
#include "core/model_database.hpp"
#include "core/model_names.hpp"
#include "core/ini_text.hpp"
#include "core/persistence/item_persistence.hpp"
#include "core/persistence/settings_files.hpp"
#include "core/setting_predicates.hpp"
#include "core/settings_snapshot.hpp"
#include "core/file_copies.hpp"
#include "core/conversions.hpp"
#include "plat/format.h"
#include "plat/profile.h"
#include "settings_transfer_detail.hpp"

namespace melv::persistence {

namespace {

// Bytes of 8-bit text one line of an item may take: the key (at most 522
// bytes), '=', two bytes per character of the value, CR LF.
uint32_t LineBytes(const ItemDescriptor &d) { return 522u + 1u + 2u * (SizeOfWord(d.sizeWord) + 16u) + 2u; }

// Event 24 to the modules: {flags, file path}.
void AnnounceTransfer(SettingsTransfer &t) {
  uint64_t record[2] = {t.flags, reinterpret_cast<uintptr_t>(t.path)};
  CfgBroadcastModuleEvent(t.context, kEventSettingsFileTransfer, record);
}

// The UI's build tells the user why a file was refused.
void TellUser(const SettingsTransfer &t, uint32_t textId) {
  if (t.uiBuild) CfgGetHooks().showSettingsFileMessage(t.context, textId, t.path);
}

// Sections of at most this many lines (a list entry's, a custom size's)
// are read line by line: a read then costs a few lines, less than indexing
// the keys of every item.
constexpr uint32_t kLinesSearched = 64;

bool LongerThan(char *section, uint32_t lines) {
  uint32_t seen = 0;
  for (char *line = section; *line && line[0] != '['; line = PerSkipLine(line))
    if (++seen > lines) return true;
  return false;
}

// The index of a section for every key a transfer may read: the header's
// and each item's (its field name, or for items 1-34 without one their
// decimal id); of none for a short section, whose reads the index then
// makes line by line. Null when memory fails.
IniKeyIndex *IndexTransferKeys(SettingsContext *context, char *section) {
  if (!LongerThan(section, kLinesSearched)) return PerIndexIniKeys(section, nullptr, 0);
  static constexpr const char16_t *kHeaderKeys[] = {u"NstVersion", u"NstMachine", u"NstLanguage", u"NstOSKind"};
  constexpr uint32_t kHeaderCount = sizeof kHeaderKeys / sizeof kHeaderKeys[0];
  constexpr int kNumberedItems = 34;
  const ItemDescriptorTable *table = context->items;
  const auto rows = static_cast<uint32_t>(table->count > 0 ? table->count : 0);
  auto *keys = static_cast<const char16_t **>(CfgAlloc((rows + kHeaderCount) * sizeof(char16_t *)));
  auto *numbers = static_cast<char16_t(*)[4]>(CfgAlloc(kNumberedItems * sizeof(char16_t[4])));
  IniKeyIndex *index = nullptr;
  if (keys && numbers) {
    uint32_t count = 0;
    for (const char16_t *key : kHeaderKeys) keys[count++] = key;
    for (uint32_t i = 0; i < rows; ++i) {
      const ItemDescriptor &row = table->rows[i];
      if (row.side.fieldName && row.side.fieldName[0]) {
        keys[count++] = row.side.fieldName;
      } else if (row.id >= 1 && row.id <= kNumberedItems) {
        wsprintfW(numbers[row.id - 1], u"%d", row.id);
        keys[count++] = numbers[row.id - 1];
      }
    }
    index = PerIndexIniKeys(section, keys, count);
  }
  CfgFree(keys);
  CfgFree(numbers);
  return index;
}

}  // namespace

char16_t *SectionLines(const SectionText &text, size_t *chars) {
  const uint32_t length = text.length;
  auto *wide = static_cast<char16_t *>(CfgAlloc((static_cast<size_t>(length) + 2) * sizeof(char16_t)));
  auto *lines = static_cast<char16_t *>(CfgAlloc((static_cast<size_t>(length) + 2) * sizeof(char16_t)));
  if (!wide || !lines) {
    CfgFree(wide);
    CfgFree(lines);
    return nullptr;
  }
  if (length) RulAnsiToWide(wide, text.text, static_cast<int>(length + 1));
  size_t n = 0;
  for (size_t i = 0; wide[i]; ++i) {
    if (wide[i] == u'\r' || wide[i] == u'\n') {
      if (wide[i] == u'\r' && wide[i + 1] == u'\n') ++i;
      lines[n++] = 0;
    } else {
      lines[n++] = wide[i];
    }
  }
  CfgFree(wide);
  if (chars) *chars = n;
  return lines;  // zero-filled: a second NUL follows
}

bool WriteSectionText(SettingsTransfer &t) {
  char16_t *lines = SectionLines(t.out, nullptr);
  if (!lines) return false;
  WritePrivateProfileStringW(nullptr, nullptr, nullptr, nullptr);
  const bool written = WritePrivateProfileSectionW(t.section, lines, t.path) != FALSE;
  CfgFree(lines);
  return written;
}

SectionText::~SectionText() { CfgFree(text); }

bool SectionText::Reserve(uint32_t more) {
  const uint64_t needed = uint64_t{length} + more + 1;
  if (needed <= capacity) return true;
  uint64_t grown = capacity ? capacity : 4096;
  while (grown < needed) grown *= 2;
  auto *bigger = static_cast<char *>(CfgAlloc(static_cast<size_t>(grown)));
  if (!bigger) return false;
  if (text) std::memcpy(bigger, text, length);
  CfgFree(text);
  text = bigger;
  capacity = static_cast<uint32_t>(grown);
  return true;
}

bool SectionText::TooLong() const { return length > kSettingsSectionLimit; }

SettingsTransfer::~SettingsTransfer() {
  PerFreeIniKeyIndex(index);
  PerFreeIniText(fileText);
}

bool ChooseSection(SettingsContext *context, uint32_t flags, char16_t *dst) {
  const bool import = (flags & kFileImport) != 0;
  const char16_t *name = context->work->context.printerName;
  if (import && (flags & (kFileLanguageSection | kFileNoHeader))) {
    name = CfgGetLanguageSection(context);
  } else if (!import && (flags & kFileLanguageSection)) {
    name = context->work->context.printerName;
  } else if (flags & kFileNsdSection) {
    name = kNsdSectionName;
  }
  size_t n = 0;
  while (name && name[n]) ++n;
  if (n == 0 || n >= static_cast<size_t>(kIniSectionChars)) return false;
  std::memcpy(dst, name, n * sizeof(char16_t));
  dst[n] = 0;
  PerBracketsToCommas(dst);
  return true;
}

uint32_t ReadKey(SettingsTransfer &t, const char16_t *key, const char16_t *fallback, char16_t *dst, uint32_t size,
                 bool *cut) {
  return ReadIniValue(t.source, key, fallback, dst, size, cut);
}

bool AppendLine(SettingsTransfer &t, const char16_t *key, const char16_t *value) {
  uint32_t chars = 0;
  while (value[chars]) ++chars;
  if (!t.out.Reserve(522u + 1u + 2u * chars + 2u)) return false;
  return PerIniTextAppend(&t.out.length, key, value, t.out.text) != 0;
}

bool TransferDescriptor(const ItemDescriptor &row, const char16_t *section, char16_t *keyBuffer,
                        ItemDescriptor &out) {
  const char16_t *key = row.side.fieldName;
  if (!key || !key[0]) {
    if (row.id > 34) return false;
    wsprintfW(keyBuffer, u"%d", row.id);
    key = keyBuffer;
  }
  out = row;
  out.key = key;
  out.iniSection = section;
  return true;
}

bool TransferItem(SettingsTransfer &t, ItemDescriptor &row, IniRead &read) {
  char16_t number[8];
  ItemDescriptor d;
  read = IniRead::kEmpty;
  if (!TransferDescriptor(row, t.section, number, d)) return true;
  if (t.import) {
    read = ReadItemFromSource(t.context, &d, t.source);
    if (read == IniRead::kTaken) CfgMarkItemChanged(t.context, &row);
    return read != IniRead::kNoMemory;
  }
  if (!t.out.Reserve(LineBytes(d))) return false;
  return PerWriteItemToIni(t.context, &d, t.path, t.out.text, &t.out.length) != 0;
}

int TransferSections(HANDLE, const char16_t *path, uint32_t flags, SettingsContext *context, bool *failed,
                     bool deviceKeys) {
  *failed = false;
  if (!context || !context->work || !context->items) return 0;
  CfgSetTransferStatus(context, kTransferStatusDone);
  if (!path || !path[0] || path[1] != u':') return 0;
  SettingsTransfer t;
  t.context = context;
  t.path = path;
  t.flags = flags;
  t.import = (flags & kFileImport) != 0;
  t.uiBuild = CfgGetBuildVariant() == CoreVariant::Ui;
  if (!ChooseSection(context, flags, t.section)) return 0;
  if (t.import) {
    // A missing file is no settings file; it is not created.
    t.fileText = CfgFileExists(path) ? PerLoadIniText(path, 0) : nullptr;
    if (!t.fileText) {
      CfgSetTransferStatus(context, kTransferStatusUnreadable);
      return 0;
    }
    t.source.text = PerFindIniSection(t.section, t.fileText);
    t.source.cursor = &t.cursor;
    t.source.checked = true;
    if (t.source.text) {
      // Without the index (no memory) every key is searched line by line.
      t.index = IndexTransferKeys(context, t.source.text);
      t.source.index = t.index;
    } else {
      // Not found as 8-bit text (a UTF-16 file, say): key by key.
      t.source.section = t.section;
      t.source.path = path;
      t.source.normalised = true;
    }
    if (!AcceptHeader(t)) {
      CfgSetTransferStatus(context, kTransferStatusHeaderRefused);
      // A quality file of another version is put back silently; an
      // unfiltered import is the program's, not the user's.
      if (!(flags & (kFileQualitySet | kFileUnfiltered))) TellUser(t, kSettingsFileRefusedMessage);
      return 1;
    }
    if (flags == kFileImport && CfgHasAnyLockInfoBit(context) && !PassesLockCheck(t)) {
      CfgSetTransferStatus(context, kTransferStatusLocked);
      TellUser(t, kSettingsFileLockedMessage);
      *failed = true;  // the conversion steps of the header are undone
      return 0;
    }
  } else if (!WriteHeader(t)) {
    return 0;
  }
  int result = 1;
  if (!WalkSettingsItems(t, result)) {
    *failed = true;  // no memory midway
    return 0;
  }
  if (!t.import) {
    if (deviceKeys && flags == kFileExport && !AppendDeviceKeys(t)) return 0;
    if (t.out.TooLong()) return 0;
    if (flags == kFileExport) PerWriteSettingsText(context, flags);
    if (!WriteSectionText(t)) result = 0;
  }
  AnnounceTransfer(t);
  return result;
}

}  // namespace melv::persistence

int PerTransferSettingsSections(HANDLE printer, const char16_t *path, uint32_t flags, SettingsContext *context) {
  SettingsSnapshot snapshot;
  const bool import = (flags & kFileImport) != 0;
  if (import && !CfgTakeSettingsSnapshot(context, &snapshot)) return 0;
  bool failed = false;
  const int result = melv::persistence::TransferSections(printer, path, flags, context, &failed);
  if (failed) CfgRestoreSettingsSnapshot(context, &snapshot);
  CfgFreeSettingsSnapshot(&snapshot);
  return result;
}

int PerIsSameMajorVersion(uint16_t a, uint16_t b) { return a / 100 == b / 100 ? 1 : 0; }
