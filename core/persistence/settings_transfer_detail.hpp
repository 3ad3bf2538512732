// The state of one settings-file transfer, shared by the engine, its header
// and lock checks and the device-item transfer.
#pragma once

#include <cstdint>

#include "core/ini_files.hpp"
#include "core/settings_context.hpp"
#include "plat/spooler.h"
#include "item_persistence_detail.hpp"

namespace melv::persistence {

// The section text an export collects: 8-bit lines in the system code
// page. It grows as lines come; once it passes kSettingsSectionLimit it is
// too long to be written.
struct SectionText {
  char *text = nullptr;
  uint32_t length = 0;
  uint32_t capacity = 0;

  SectionText() = default;
  SectionText(const SectionText &) = delete;
  SectionText &operator=(const SectionText &) = delete;
  ~SectionText();
  // Room for `more` bytes and a terminator → false when memory fails.
  bool Reserve(uint32_t more);
  bool TooLong() const;
};

struct SettingsTransfer {
  SettingsContext *context = nullptr;
  const char16_t *path = nullptr;
  uint32_t flags = 0;
  bool import = false;
  bool uiBuild = false;                     // melvui's differences apply
  char16_t section[kIniSectionChars] = {};  // brackets already commas
  char *fileText = nullptr;                 // the whole file of an import
  uint32_t cursor = 0;
  IniSource source;                         // where an import's keys are
  SectionText out;                          // what an export writes
  IniKeyIndex *index = nullptr;             // the section's keys, when indexed
  bool noMemory = false;

  SettingsTransfer() = default;
  SettingsTransfer(const SettingsTransfer &) = delete;
  SettingsTransfer &operator=(const SettingsTransfer &) = delete;
  ~SettingsTransfer();
};

// The section a transfer of these flags uses, normalised, into dst of
// kIniSectionChars → false when there is none that fits.
bool ChooseSection(SettingsContext *context, uint32_t flags, char16_t *dst);
// A key of the transfer's section (the default when missing) → its length;
// *cut, when given, tells a value cut short by the file's end.
uint32_t ReadKey(SettingsTransfer &transfer, const char16_t *key, const char16_t *fallback, char16_t *dst,
                 uint32_t size, bool *cut = nullptr);
// A "key=value" line of an export's section → false when memory fails.
bool AppendLine(SettingsTransfer &transfer, const char16_t *key, const char16_t *value);

// The collected lines as a section of the profile functions: UTF-16, every
// line end (CR LF, a lone CR or LF) one NUL, one more NUL at the end; its
// characters before that NUL in *chars. Null when memory fails; CfgFree.
char16_t *SectionLines(const SectionText &text, size_t *chars);
// The collected lines written as the whole section of the file → false
// when memory or the write failed.
bool WriteSectionText(SettingsTransfer &transfer);
// The collected lines written into the file's section, whose other keys
// stay: one write of the whole section → false when memory or the write
// failed.
bool MergeSectionText(SettingsTransfer &transfer);

// Header lines of an export (by the flags).
bool WriteHeader(SettingsTransfer &transfer);
// An import's header check → true when accepted; runs the conversion steps
// of an older minor version.
bool AcceptHeader(SettingsTransfer &transfer);
// The lock check of an exact import while a lock bit is set → true when
// the file agrees with every locked item.
bool PassesLockCheck(SettingsTransfer &transfer);

// Appends the line of one item under its field name: the font lists
// (10004-10009) and pointers as 0, item 10386 as 1 while any lock bit is
// set, the context unchanged → false when memory failed.
bool AppendItemLine(SettingsTransfer &transfer, const ItemDescriptor &row);
// The lines of an exact export's device items: the authentication modes,
// the lock summary, the lock bits and the locked resolution.
bool AppendDeviceKeys(SettingsTransfer &transfer);

// The descriptor of an item as a transfer reads or writes it: its field
// name (items 1-34 without one: their decimal id, in keyBuffer of 8) as
// the key, the transfer's section as its section → false when it has no key.
bool TransferDescriptor(const ItemDescriptor &row, const char16_t *section, char16_t *keyBuffer,
                        ItemDescriptor &out);

// One item of the walk, read (how, in `read`) or appended → false when the
// transfer must stop (no memory).
bool TransferItem(SettingsTransfer &transfer, ItemDescriptor &row, IniRead &read);
// The walk over the descriptors with the filters of the transfer's flags,
// each item that passes handed to TransferItem → false when it stopped; a
// key an import did not take or a failed write makes result 0 and the walk
// goes on. An exact import ends with kdmPresetNo 255.
bool WalkSettingsItems(SettingsTransfer &transfer, int &result);

// The engine without a snapshot of its own: `failed` tells the caller to
// restore its snapshot (a memory failure midway, or a lock refusal after
// the conversion steps ran).
// With deviceKeys an exact export writes its device items into the same
// section, in the one write.
int TransferSections(HANDLE printer, const char16_t *path, uint32_t flags, SettingsContext *context, bool *failed,
                     bool deviceKeys = false);

// PerTransferDeviceItems telling a refused printer-data store (the caller
// rolls the import back) from a key not taken.
int TransferDeviceItems(const char16_t *path, uint32_t flags, SettingsContext *context, bool *storeFailed);

}  // namespace melv::persistence
