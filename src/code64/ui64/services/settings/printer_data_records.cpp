// melvui's printer-data records: driver file names, names, permission, the
// print-log defaults, font tables and lock data.
#include "ui64/services/settings/printer_data_records.hpp"

#include <cstring>

#include "core/driver_folder.hpp"
#include "core/ini_files.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/persistence/font_lists.hpp"
#include "core/persistence/item_persistence.hpp"
#include "core/printer_data.hpp"
#include "core/setting_predicates.hpp"
#include "core/system_services.hpp"
#include "plat/format.h"
#include "plat/registry.h"
#include "plat/text.h"
#include "plat/version.h"

namespace item = melv::item;

namespace {

// Characters of the log name and of the print-log folder, terminator included; the folder buffer
// gets one more so its last character stays 0.
constexpr uint32_t kPathLimit = MAX_PATH;
// "DriverEDFileName" is read into 27 characters, so at most 26 are kept before the terminator.
constexpr uint32_t kEdFileNameChars = 26;
constexpr const char16_t *kPrintLogFolder = u"temp\\PrintLog";

// Two bytes per UTF-16 character: "abc" gives 6 bytes without the terminator and 8 with it.
uint32_t Bytes(const char16_t *text, bool withTerminator) {
  return 2u * static_cast<uint32_t>(lstrlenW(text) + (withTerminator ? 1 : 0));
}

// Written as REG_SZ; withTerminator decides whether the closing NUL is counted in the stored size.
int SetText(HANDLE printer, const char16_t *name, const char16_t *text, bool withTerminator) {
  return PerSetPrinterData(printer, text, Bytes(text, withTerminator), REG_SZ, name);
}

// Always 4 bytes of REG_DWORD, taken from the local copy of value.
int SetNumber(HANDLE printer, const char16_t *name, uint32_t value) {
  return PerSetPrinterData(printer, &value, sizeof value, REG_DWORD, name);
}

// The part after the last backslash; null without one.
const char16_t *FileNamePart(const char16_t *path) {
  if (!path) return nullptr;
  const char16_t *slash = nullptr;
  // The last backslash wins: "C:\drv\melv.dll" gives "melv.dll". A bare name has no backslash, so
  // callers write nothing for it.
  for (const char16_t *p = path; *p; ++p) {
    if (*p == u'\\') slash = p;
  }
  return slash ? slash + 1 : nullptr;
}

// The driver's record of the context's printer, freed by the caller.
DRIVER_INFO_3W *DriverInfo(SettingsContext *context) {
  if (!context) return nullptr;
  return static_cast<DRIVER_INFO_3W *>(CfgGetPrinterDriverInfo(context->printer, 3));
}

// A text value read into buffer of `size` bytes, terminated inside it.
int GetText(HANDLE printer, const char16_t *name, char16_t *buffer, uint32_t size) {
  // The byte size is halved and an odd byte is dropped: 11 bytes gives 5 characters.
  const uint32_t chars = size / 2;
  if (!buffer || chars == 0) return 0;
  // Zeroed first, so a value shorter than the buffer ends in a terminator.
  std::memset(buffer, 0, static_cast<size_t>(chars) * 2);
  if (!PerGetPrinterData(printer, buffer, chars * 2, name)) {
    // On failure the buffer is emptied, so callers never see part of a value.
    buffer[0] = 0;
    return 0;
  }
  // Forces a terminator into the last character, even when the value fills the whole buffer.
  buffer[chars - 1] = 0;
  return 1;
}

// A REG_SZ or REG_DWORD value of an HKLM key; the key is made when write.
int RegistryValue(const char16_t *key, const char16_t *name, DWORD type, const void *data, uint32_t size) {
  HKEY handle = nullptr;
  // The key is opened with write access, or made when missing; if that fails nothing is written.
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_WRITE, nullptr, &handle, nullptr) != ERROR_SUCCESS)
    return 0;
  const LSTATUS set = RegSetValueExW(handle, name, 0, type, static_cast<const BYTE *>(data), size);
  // The key is closed whether or not the value was set, and only then is the status turned into 1
  // or 0.
  RegCloseKey(handle);
  return set == ERROR_SUCCESS ? 1 : 0;
}

// A value of an HKLM key of exactly its buffer's type family → bytes read.
bool ReadRegistry(const char16_t *key, const char16_t *name, void *buffer, DWORD *size) {
  HKEY handle = nullptr;
  // *size holds the buffer's bytes on entry and the bytes read on return; a value larger than the
  // buffer fails the query.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &handle) != ERROR_SUCCESS) return false;
  DWORD type = 0;
  const LSTATUS read = RegQueryValueExW(handle, name, nullptr, &type, static_cast<BYTE *>(buffer), size);
  RegCloseKey(handle);
  return read == ERROR_SUCCESS;
}

// The font-table count value, exactly 2 bytes of binary; -1 when absent or
// of another size.
int StoredTableCount(HANDLE printer, const char16_t *name) {
  int16_t count = 0;
  DWORD type = 0;
  DWORD needed = 0;
  // A value of any size other than 2 bytes answers -1: a 1-byte value reports needed 1.
  if (GetPrinterDataW(printer, name, &type, reinterpret_cast<BYTE *>(&count), sizeof count, &needed) != ERROR_SUCCESS ||
      needed != sizeof count)
    return -1;
  // A stored negative count answers 0, so callers treat it as no tables.
  return count < 0 ? 0 : count;
}

void DeleteTableRecord(HANDLE printer, uint32_t i) {
  char16_t trueType[32];
  char16_t device[32];
  // Record i has two halves, for example "TTFontTable5" and "DevFontTable5", and both are deleted.
  wsprintfW(trueType, u"TTFontTable%d", static_cast<int>(i));
  wsprintfW(device, u"DevFontTable%d", static_cast<int>(i));
  DeletePrinterDataW(printer, trueType);
  DeletePrinterDataW(printer, device);
}

}  // namespace

int UisWriteDriverFileNames(HANDLE printer, SettingsContext *context) {
  if (!context) return 0;
  // written starts at 1 and is ANDed with each counted write; one failure gives 0, but the later
  // writes still run.
  int written = 1;
  // An absent or empty constant skips its write and leaves the answer unchanged.
  if (const char16_t *output = CfgGetConstantText(context, ConstantSlot::OutputLibraryName); output && output[0])
    written &= SetText(printer, u"SPLUserModePrinterDriver", output, false);
  if (const char16_t *ini = CfgGetConstantText(context, ConstantSlot::PrinterIniName); ini && ini[0])
    written &= SetText(printer, u"DriverIniFileName", ini, false);
  if (DRIVER_INFO_3W *driver = DriverInfo(context)) {
    if (const char16_t *name = FileNamePart(driver->pDriverPath)) SetText(printer, u"DriverGRFileName", name, true);
    CfgFree(driver);
  }
  // Zeroed, so when there is no driver data ini an empty value (just its terminator) is still
  // written.
  char16_t ed[kEdFileNameChars + 1] = {};
  if (const char16_t *ini = CfgGetDriverIniPath(context); ini && ini[0])
    CfgIniReadString(u"DriversFileName", u"DriverEDFileName", u"", ed, kEdFileNameChars + 1, ini);
  SetText(printer, u"DriverEDFileName", ed, true);
  return written;
}

int UisWriteHelpFileName(SettingsContext *context) {
  DRIVER_INFO_3W *driver = DriverInfo(context);
  // A null context also lands here, because DriverInfo answers null for it.
  if (!driver) return 0;
  const char16_t *name = FileNamePart(driver->pHelpFile);
  // A help path without a backslash writes nothing and answers 0.
  const int written = name ? SetText(context->printer, u"HelpFileName", name, true) : 0;
  CfgFree(driver);
  return written;
}

int UisWriteLogFileName(int writeFlag, SettingsContext *context) {
  if (!context) return 0;
  // The print-log defaults are ensured even when writeFlag is 0; in that case the answer is 1.
  UisEnsurePrintLogDefaults(context);
  if (!writeFlag) return 1;
  DRIVER_INFO_3W *driver = DriverInfo(context);
  if (!driver) return 0;
  int written = 0;
  if (const char16_t *name = FileNamePart(driver->pDriverPath)) {
    // Four spare characters let ".log" fit after a name of up to 259 characters, with its
    // terminator.
    char16_t log[kPathLimit + 4] = {};
    lstrcpynW(log, name, kPathLimit);
    char16_t *dot = nullptr;
    // The last dot is the one replaced: "melv.drv.dll" gives "melv.drv.log", and "melvdrv" with no
    // dot gives "melvdrv.log".
    for (char16_t *p = log; *p; ++p) {
      if (*p == u'.') dot = p;
    }
    if (!dot) dot = log + lstrlenW(log);
    lstrcpynW(dot, u".log", 5);
    written = SetText(context->printer, u"LogFileName", log, true);
  }
  CfgFree(driver);
  return written;
}

namespace {

// A PRINTER_INFO_2 text value from the given record or the printer's own.
int WriteInfoText(HANDLE printer, const PRINTER_INFO_2W *info, const char16_t *name,
                  LPWSTR PRINTER_INFO_2W::*field) {
  // Only a record fetched here is owned; a record given by the caller is left to the caller.
  PRINTER_INFO_2W *owned = nullptr;
  if (!info) {
    owned = static_cast<PRINTER_INFO_2W *>(CfgGetPrinterInfo(printer, 2));
    info = owned;
  }
  int written = 0;
  // The member pointer picks the field, such as &PRINTER_INFO_2W::pPrinterName; a null field
  // writes nothing and answers 0.
  if (info && info->*field) written = SetText(printer, name, info->*field, true);
  CfgFree(owned);
  return written;
}

}  // namespace

int UisWritePrinterNameValue(HANDLE printer, const PRINTER_INFO_2W *info) {
  return WriteInfoText(printer, info, u"MELVPrinterName", &PRINTER_INFO_2W::pPrinterName);
}

int UisWriteDriverNameValue(HANDLE printer, const PRINTER_INFO_2W *info) {
  return WriteInfoText(printer, info, u"DriverName", &PRINTER_INFO_2W::pDriverName);
}

int UisReadPrinterNameValue(HANDLE printer, char16_t *buffer, SettingsContext *context) {
  // 261 characters, so GetText is given all 522 bytes.
  char16_t name[kPrinterNameValueBytes / 2] = {};
  if (!GetText(printer, u"MELVPrinterName", name, sizeof name)) return 0;
  if (buffer) {
    // Copies all 522 bytes, so the caller's buffer must hold kPrinterNameValueBytes.
    std::memcpy(buffer, name, sizeof name);
    return 1;
  }
  if (!context || !context->work) return 0;
  // With no buffer, the name goes into the work area, cut to kPrinterNameChars.
  lstrcpynW(context->work->context.printerName, name, kPrinterNameChars);
  return 1;
}

int UisReadHelpFileName(char16_t *buffer, uint32_t size, HANDLE printer) {
  return GetText(printer, u"HelpFileName", buffer, size);
}

int UisReadAuthenticationMode(HANDLE printer, uint32_t *out) {
  if (!out) return 0;
  return PerGetPrinterData(printer, out, sizeof *out, u"AuthenticationMode");
}

int UisReadLockBits(HANDLE printer, uint8_t *out, uint16_t id) {
  if (!out) return 0;
  // Only the two lock items map to a value; one byte is read for either.
  if (id == item::kdmLock000InfoBitDefault) return PerGetPrinterData(printer, out, 1, u"kdmLock000InfoBit");
  if (id == item::kdmLock001InfoBitColor) return PerGetPrinterData(printer, out, 1, u"kdmLock001InfoBit");
  return 0;
}

int UisWritePermission(HANDLE printer, const void *data, uint32_t size) {
  if (!data) return 0;
  return PerSetPrinterData(printer, data, size, REG_DWORD, u"Permission");
}

int UisWritePermissionValue(HANDLE printer, uint32_t value, uint32_t size) {
  // The size is capped at 4, so the write never reads past the local value; a smaller size writes
  // only its leading bytes.
  return UisWritePermission(printer, &value, size > sizeof value ? sizeof value : size);
}

int UisWriteCapabilityValue(HANDLE printer, uint32_t value) { return SetNumber(printer, u"NCapability", value); }

int UisHasPrinterDevmode(HANDLE printer) {
  auto *info = static_cast<PRINTER_INFO_2W *>(CfgGetPrinterInfo(printer, 2));
  // 1 only when the level-2 record was fetched and its pDevMode is not null; the record is freed
  // either way.
  const int has = info && info->pDevMode ? 1 : 0;
  CfgFree(info);
  return has;
}

int UisHasDevmode(HANDLE printer) { return UisHasPrinterDevmode(printer); }

int UisEnsurePrintLogDefaults(SettingsContext *) {
  auto *folder = static_cast<char16_t *>(CfgAlloc((kPathLimit + 1) * sizeof(char16_t)));
  if (!folder) return 0;
  // Passes 260 characters' worth of bytes, so folder[260], zeroed below, always ends the text.
  DWORD size = kPathLimit * sizeof(char16_t);
  std::memset(folder, 0, (kPathLimit + 1) * sizeof(char16_t));
  // A missing value and an empty one both take the default.
  if (!ReadRegistry(kPrintLogKey, u"LogFileDirectory", folder, &size) || folder[0] == 0) {
    char16_t windows[kPathLimit] = {};
    const UINT n = GetWindowsDirectoryW(windows, kPathLimit);
    // The Windows folder, a backslash and the 13 characters of "temp\PrintLog" must fit with a
    // terminator: "C:\Windows" (10) makes 24. If they do not fit, nothing is written and the
    // answer is still 1.
    if (n > 0 && n + 1 + lstrlenW(kPrintLogFolder) < kPathLimit) {
      wsprintfW(folder, u"%s\\%s", windows, kPrintLogFolder);
      RegistryValue(kPrintLogKey, u"LogFileDirectory", REG_SZ, folder, Bytes(folder, true));
    }
  }
  CfgFree(folder);
  uint32_t maximum = 0;
  DWORD maxSize = sizeof maximum;
  // An existing MaxLogFileSize is left alone; only an unreadable one gets 64 written.
  if (!ReadRegistry(kPrintLogKey, u"MaxLogFileSize", &maximum, &maxSize)) {
    const uint32_t fallback = kDefaultMaxLogFileSize;
    RegistryValue(kPrintLogKey, u"MaxLogFileSize", REG_DWORD, &fallback, sizeof fallback);
  }
  return 1;
}

int UisIsSaveDeviceSetupOn(SettingsContext *) {
  uint32_t value = 0;
  DWORD size = sizeof value;
  if (!ReadRegistry(kCustomSetupKey, u"SaveDeviceSetup", &value, &size)) return 0;
  // Only the low 16 bits count: 0x00010001 is on and 2 is off. An absent value is off.
  return (value & 0xffff) == 1 ? 1 : 0;
}

int UisWriteDriverRegValue(const char16_t *valueName, const char16_t *data, uint32_t size) {
  if (!valueName || !data) return 0;
  return RegistryValue(kDriverRegistryKey, valueName, REG_SZ, data, size);
}

int UisLoadDefaultFontTables(HANDLE printer, SettingsContext *context) {
  if (!context || !context->buffer) return 0;
  // The old items are cleared first, so an absent or zero count leaves them empty and answers 1.
  PerClearFontTableItems(context);
  const int count = StoredTableCount(printer, u"DefFontTableNum");
  if (count <= 0) return 1;
  auto *block = static_cast<FontPairRecord *>(CfgAlloc(static_cast<size_t>(count) * sizeof(FontPairRecord)));
  if (!block) return 0;
  // A count above the records stored fails at once rather than after
  // asking for every number it names.
  char16_t lastHalf[32];
  // Count 5 probes "DevFontDefTable5" with a zero-size buffer; success or ERROR_MORE_DATA means
  // the value exists.
  wsprintfW(lastHalf, u"DevFontDefTable%d", count);
  DWORD type = 0;
  DWORD needed = 0;
  const DWORD last = GetPrinterDataW(printer, lastHalf, &type, nullptr, 0, &needed);
  if (last != ERROR_SUCCESS && last != ERROR_MORE_DATA) {
    CfgFree(block);
    return 0;
  }
  // A nonzero answer from PerReadFontTables is a failure, and the block is freed.
  if (PerReadFontTables(printer, block, static_cast<uint32_t>(count), kFontsDefaultsForm) != 0) {
    CfgFree(block);
    return 0;
  }
  // The block is handed to the items here and is not freed.
  PerSetFontTableItems(context, block, static_cast<uint32_t>(count));
  return 1;
}

int UisWriteFontTables(HANDLE printer, const FontPairRecord *records, uint32_t count, uint32_t flags) {
  if (count && !records) return 0;
  // Above 0x7fff a count no longer fits the signed 16 bits it is read back as.
  if (count > 0x7fff) return 0;
  const bool defaults = (flags & kFontsDefaultsForm) != 0;
  int old = 0;
  if (!defaults) {
    const int last = StoredTableCount(printer, u"LastFontTableNum");
    const int current = StoredTableCount(printer, u"FontTableNum");
    // The larger of the two stored counts is used, so records from either are removed: with last
    // 7, current 5 and new 3, records 7 to 4 are deleted.
    old = last > current ? last : current;
  }
  if (!PerWriteFontTableValues(printer, records, count, flags)) return 0;
  // Only once the new count stands are the records above it removed.
  for (int i = old; i > static_cast<int>(count); --i) DeleteTableRecord(printer, static_cast<uint32_t>(i));
  return 1;
}

int UisWriteDefaultFontTablesOnce(HANDLE printer, SettingsContext *context) {
  // A count that is present, even 0, writes nothing; only an absent or wrongly sized one leads to
  // a write.
  if (StoredTableCount(printer, u"DefFontTableNum") >= 0) return 1;
  return PerWriteFontTables(printer, context, kFontsDefaultsForm | kFontsFromDescription);
}

namespace {

int WriteSettingsAndFonts(HANDLE printer, SettingsContext *context, uint32_t fontFlags) {
  if (!context) return 0;
  // All four writes run even when an earlier one fails; the answer is 1 only when every one
  // succeeded.
  const int items = PerWriteItemsByClass(printer, context, StorageArea::Device, WritePassFlags::None);
  const int device = PerWriteDeviceFonts(printer, context, fontFlags);
  const int option = PerWriteOptionFonts(printer, context, fontFlags);
  const int table = PerWriteFontTables(printer, context, fontFlags);
  return items && device && option && table ? 1 : 0;
}

}  // namespace

int UisWriteSettingsAndFonts(HANDLE printer, SettingsContext *context) {
  return WriteSettingsAndFonts(printer, context, kFontsIfChanged);
}

int UisWriteSettingsAndFontsAtSetup(HANDLE printer, SettingsContext *context) {
  return WriteSettingsAndFonts(printer, context, kFontsFromDescription);
}

int UisWriteLockData(HANDLE printer, SettingsContext *context) {
  if (!context || !context->buffer) return 0;
  struct Lock {
    int (*active)(SettingsContext *);
    const char16_t *value;
    uint16_t item;
  };
  static constexpr Lock kLocks[] = {
      {CfgIsTrayLocked, u"LockTrayData", item::dmDefaultSource},
      {CfgIsMediaLocked, u"LockMediaData", item::kdmMediaType},
      {CfgIsPrintTypeLocked, u"LockPrnMethodData", item::kdmLockPrnMethod},
      {CfgIsColorLocked, u"LockColorData", item::dmColor},
      {CfgIsNupKindLocked, u"LockNUPPOSTKindData", item::kdmNUPPOSTKind},
      {CfgIsNupKindLocked, u"LockNUPTypeData", item::kdmNUPType},
      {CfgIsDuplexLocked, u"LockDuplexTypeData", item::kdmDuplexType},
  };
  for (const Lock &lock : kLocks) {
    // An inactive lock is skipped, and any value it stored before is left as it is.
    if (!lock.active(context)) continue;
    // The item value is stored as 32 bits; the first failed write stops the rest. The N-up check
    // feeds two values.
    if (!SetNumber(printer, lock.value, static_cast<uint32_t>(CfgGetItemValue(context, lock.item)))) return 0;
  }
  return 1;
}

char16_t *UisBracketsToCommas(char16_t *text) {
  if (!text) return nullptr;
  for (char16_t *p = text; *p; ++p) {
    // Changed in place: "[Office]" becomes ",Office,".
    if (*p == u'[' || *p == u']') *p = u',';
  }
  return text;
}
