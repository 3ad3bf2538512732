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
  bool noMemory = false;
  // A plain import of a file with a full header, which declares itself a
  // whole settings file: a missing key, a number out of its item's range or a
  // damaged line refuses all of it (`damaged`, the settings put back).
  bool whole = false;
  bool damaged = false;
  // Its header names an older minor version: the keys of items newer than
  // the file are no part of it (their conversion steps ran instead).
  bool olderFile = false;

  SettingsTransfer() = default;
  SettingsTransfer(const SettingsTransfer &) = delete;
  SettingsTransfer &operator=(const SettingsTransfer &) = delete;
  ~SettingsTransfer();
};

// The section a transfer of these flags uses, normalised, into dst of
// kIniSectionChars → false when there is none that fits.
bool ChooseSection(SettingsContext *context, uint32_t flags, char16_t *dst);
// A key of the transfer's section (the default when missing) → its length.
uint32_t ReadKey(SettingsTransfer &transfer, const char16_t *key, const char16_t *fallback, char16_t *dst,
                 uint32_t size);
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
// Whether an import's flags ask for a whole file: a plain settings-file
// import (no set or section flag), whose header check demands the full
// header.
bool ImportsWholeFile(uint32_t flags);
// The full header's "NstOSKind" and every line of a whole file's section
// in memory ("key=value", no control byte) → false when damaged.
bool WholeFileLinesHold(SettingsTransfer &transfer);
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

// One item of the walk, read (only looked at without `take`) or appended →
// false when the transfer must stop (no memory, or `damaged` set: a value a
// whole file cannot hold); `missing` is set for a key an import did not find.
bool TransferItem(SettingsTransfer &transfer, ItemDescriptor &row, bool &missing, bool take = true);
// The walk over the descriptors with the filters of the transfer's flags,
// each item that passes handed to TransferItem → false when it stopped (a
// whole file that lacks a key is `damaged`); a missing key of another
// import or a failed write makes result 0. An exact import ends with
// kdmPresetNo 255.
bool WalkSettingsItems(SettingsTransfer &transfer, int &result);

// The engine without a snapshot of its own: `failed` tells the caller to
// restore its snapshot (a memory failure midway, or a lock refusal after
// the conversion steps ran).
// With deviceKeys an exact export writes its device items into the same
// section, in the one write.
int TransferSections(HANDLE printer, const char16_t *path, uint32_t flags, SettingsContext *context, bool *failed,
                     bool deviceKeys = false);

// PerTransferDeviceItems telling a refused printer-data store (the caller
// rolls the import back) from a missing key. With `damaged` an exact import
// asks for the keys of a whole file (every key its export adds after the
// section, each a number its item holds) and says when one is not.
int TransferDeviceItems(const char16_t *path, uint32_t flags, SettingsContext *context, bool *storeFailed,
                        bool *damaged = nullptr);

}  // namespace melv::persistence
