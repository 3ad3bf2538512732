// Settings files and the engine that writes a context's settings into an
// ini section and reads them back. Every saved list of the driver (presets,
// quality sets, stamps, custom sizes, the default section, the settings
// files a user saves and loads) is one such section: a header saying which
// driver, model and language wrote it, then one "field name=value" line
// per item that the transfer flags let through.
//
// The file is outside input (other users, packages, older drivers): an
// import reads the whole file into memory and finds its keys there, takes
// a value only in the item's own form, and changes nothing when it fails
// midway (no memory, an unreadable file, a refused printer-data store).
// A missing key is no failure: the other items are read, the answer is 0.
// An exact import does not count the keys an exact export never writes
// (the stamp items 1022-1032, the disk space 681) as missing, so the
// driver's own files read back with 1; a file that has them still gives
// their values.
// No import takes the device mode's version and size fields (items 2-5).
//
// An export never writes a cut section: the section text grows as needed,
// and a section above kSettingsSectionLimit bytes is not written at all
// (0, the file as it was). No export, under any flags, writes a password or
// network key (items 207, 208, 610, 682, 1113-1116).
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"
#include "plat/spooler.h"

// The transfer flags (SettingsFileFlags).
inline constexpr uint32_t kFileImport = 0x1;
inline constexpr uint32_t kFileExport = 0x2;
inline constexpr uint32_t kFilePresetSet = 0x4;        // preset-set members (see the walk)
inline constexpr uint32_t kFileNoHeader = 0x8;         // no header; not items 1-5, 530, 531, 562, 563
inline constexpr uint32_t kFileQualitySet = 0x10;      // quality-set members
inline constexpr uint32_t kFileStampSet = 0x20;        // stamp-set members, items 1022-1032 joined first
inline constexpr uint32_t kFileFreeSize = 0x80;        // items 915-919 only
inline constexpr uint32_t kFileDeviceData = 0x100;     // device items (and the custom media)
inline constexpr uint32_t kFileSrcFreeSize = 0x200;    // items 920-924 only
inline constexpr uint32_t kFileNsdSection = 0x800;     // section "MELVNsdSection", preset-set members
inline constexpr uint32_t kFileArea3 = 0x1000;         // area-3 items only
inline constexpr uint32_t kFileLanguageSection = 0x2000;
inline constexpr uint32_t kFileUnfiltered = 0x8000;    // not exact: no exact-transfer rules
inline constexpr uint32_t kFileLanguageExport = 0x10000;
inline constexpr uint32_t kFileDriverName = 0x20000;   // import: also under the driver name

// Transfer status (CfgGetTransferStatus).
inline constexpr uint32_t kTransferStatusDone = 0;
inline constexpr uint32_t kTransferStatusHeaderRefused = 1;  // nothing transferred
// The file cannot be read, or is not whole: a file with the full header
// that lacks a key, holds a number out of its item's range or a damaged
// line (nothing of it taken).
inline constexpr uint32_t kTransferStatusUnreadable = 2;
inline constexpr uint32_t kTransferStatusLocked = 3;         // refused by the lock data

// melvui's build of the engine tells the user (CoreHooks) when it refuses
// a file: its header (unless a quality file's, or an unfiltered import's)
// or its lock data. Its stamp transfers take only the items already in the
// stamp set; the other builds join items 1022-1032 to it first.
inline constexpr uint32_t kSettingsFileRefusedMessage = 10023;
inline constexpr uint32_t kSettingsFileLockedMessage = 12041;

// The largest section an export writes, in bytes of 8-bit text.
inline constexpr uint32_t kSettingsSectionLimit = 61440;
inline constexpr const char16_t *kNsdSectionName = u"MELVNsdSection";
// The device items of the last exact export, in the settings data folder.
inline constexpr const char16_t *kSettingsTextFile = u"nrvflist.txt";
inline constexpr const char16_t *kSettingsTextSection = u"MELVPrnSection";

// Reads a settings file into the context (the import bit is added) → 1, or
// 0 on failure (status 2: the file cannot be read; 3: the lock data refuse
// it; a missing key). A refused header answers 1 with status 1 and reads
// nothing. Plain imports (flags 0, 1, 0x8000, 0x8001) look for the settings
// under the driver name first and repair the custom sizes, stamp, user
// quality and device-mode fields afterwards. Under the named mutex.
int PerImportSettings(HANDLE printer, const char16_t *path, uint32_t flags, SettingsContext *context);
// Writes the context into a settings file (the export bit is added) → 1,
// or 0; the context's settings are as before afterwards. Plain exports
// (flags 0, 2, 0x8000, 0x8002) go under the driver name with the lists the
// settings name loaded first. Under the named mutex.
int PerExportSettings(HANDLE printer, const char16_t *path, uint32_t flags, SettingsContext *context);
// The engine: one section (by the flags), its header and the item walk. The
// path must have a drive letter (else 0). A missing file is not created:
// status 2, 0.
int PerTransferSettingsSections(HANDLE printer, const char16_t *path, uint32_t flags, SettingsContext *context);
// The device items written or read one key at a time; only an exact export
// (flags 2) or an exact import (flags 1) transfers anything. An import
// reads 10354 and 10355 only where the printer data can be written, and
// stores them there only when both were read. → 0 when a read or a store
// failed, else 1.
int PerTransferDeviceItems(const char16_t *path, uint32_t flags, SettingsContext *context);
// Items first-last read (flag 1) or written (flag 2) under their field
// names in the section of the file; flag 8 leaves out 10001-10003. The font
// lists (10004-10009) are written as 0 and keep their values; item 10386 is
// written as 1 while any lock bit is set. keyBuffer (261 characters) may
// be null. → 1, or 0 when a key was missing or a write failed.
int PerTransferItemRange(const char16_t *path, uint32_t flags, SettingsContext *context, const char16_t *section,
                         char16_t *keyBuffer, uint16_t first, uint16_t last);
// The full header ("NstVersion", "NstMachine", "NstLanguage", "NstOSKind")
// written into the section of the file, whose other keys stay → 1, or 0.
int PerWriteSettingsHeader(const char16_t *path, const char16_t *section, SettingsContext *context);
// nrvflist.txt: the device items and items 1453-1543 of the context → 1.
int PerWriteSettingsText(SettingsContext *context, uint32_t flags);
// 1 when a / 100 equals b / 100.
int PerIsSameMajorVersion(uint16_t a, uint16_t b);
