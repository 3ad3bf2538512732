// What melvui records in the printer's data for other programs and the other
// driver libraries (the driver's file names, the printer and driver names,
// the permission probe), the print-log registry defaults, the font
// substitution tables, the lock data set on the sheets, and the single
// values it reads back for its callers.
//
// Every writer answers 1 on success and 0 on failure (a standard user may
// not set printer data: every write then answers 0 and nothing changes).
// Values read back are outside input: each read is bounded by its buffer,
// texts are terminated inside it, and the font-table count must be exactly
// the 2 bytes it is written as.
#pragma once

#include <cstdint>

#include "core/description/paper_geometry.hpp"
#include "core/settings_context.hpp"
#include "plat/spooler.h"

// Largest "MELVPrinterName" read back, in bytes (260 characters and the
// terminator, 2 bytes spare).
inline constexpr uint32_t kPrinterNameValueBytes = 522;
// Registry keys of the print log and the custom set-up.
inline constexpr const char16_t *kPrintLogKey = u"Software\\NORVE\\PrintLog";
inline constexpr const char16_t *kCustomSetupKey = u"Software\\NORVE\\MelvDrvCustomSetup";
inline constexpr uint32_t kDefaultMaxLogFileSize = 64;

// "SPLUserModePrinterDriver" and "DriverIniFileName" from the driver
// constants (each without its terminator) → 1 when both were written or
// their text is absent; then "DriverGRFileName" (the file-name part of the
// driver's path) and "DriverEDFileName" (the driver data ini's
// [DriversFileName] key, at most 26 characters), which do not change the
// answer.
int UisWriteDriverFileNames(HANDLE printer, SettingsContext *context);
// "HelpFileName": the file-name part of the driver's help file.
int UisWriteHelpFileName(SettingsContext *context);
// The print-log defaults, then with writeFlag "LogFileName": the file-name
// part of the driver's path with the extension "log".
int UisWriteLogFileName(int writeFlag, SettingsContext *context);
// "MELVPrinterName" / "DriverName" from the record, or from the printer's
// own PRINTER_INFO_2 when none is given.
int UisWritePrinterNameValue(HANDLE printer, const PRINTER_INFO_2W *info);
int UisWriteDriverNameValue(HANDLE printer, const PRINTER_INFO_2W *info);
// "MELVPrinterName" (at most kPrinterNameValueBytes) into the buffer of
// kPrinterNameValueBytes / 2 characters, or into the context's printer-name
// field when the buffer is null → 1 when read.
int UisReadPrinterNameValue(HANDLE printer, char16_t *buffer, SettingsContext *context);

// "HelpFileName" into buffer (size bytes, terminated inside) → 1 when read.
int UisReadHelpFileName(char16_t *buffer, uint32_t size, HANDLE printer);
// "AuthenticationMode" (4 bytes) → 1 when read.
int UisReadAuthenticationMode(HANDLE printer, uint32_t *out);
// One byte of "kdmLock000InfoBit" (item 10418) or "kdmLock001InfoBit"
// (10426) → 1 when read; another item → 0.
int UisReadLockBits(HANDLE printer, uint8_t *out, uint16_t item);

// "Permission" (REG_DWORD): whether it can be written tells whether the
// user may administer the printer.
int UisWritePermission(HANDLE printer, const void *data, uint32_t size);
int UisWritePermissionValue(HANDLE printer, uint32_t value, uint32_t size);
// "NCapability" (REG_DWORD).
int UisWriteCapabilityValue(HANDLE printer, uint32_t value);
// 1 when the printer's PRINTER_INFO_2 carries a device mode.
int UisHasPrinterDevmode(HANDLE printer);
int UisHasDevmode(HANDLE printer);

// "LogFileDirectory" (missing or empty: the Windows folder + "\temp\PrintLog")
// and "MaxLogFileSize" (unreadable: 64) of the print-log key → 1; writes
// that the user may not make are skipped.
int UisEnsurePrintLogDefaults(SettingsContext *context);
// "SaveDeviceSetup" of the custom set-up key: on when its low 16 bits are 1.
int UisIsSaveDeviceSetupOn(SettingsContext *context);
// A REG_SZ value (size in bytes) under HKLM "SOFTWARE\NORVE\MelvDrv",
// creating the key → 1 when written.
int UisWriteDriverRegValue(const char16_t *valueName, const char16_t *data, uint32_t size);

// The default font tables into items 10004/10005 (the old block freed) →
// 1, also when "DefFontTableNum" is absent or 0 (both items 0); 0 when it
// names tables that cannot be read.
int UisLoadDefaultFontTables(HANDLE printer, SettingsContext *context);
// count records in the current form (or with flag 0x100 the defaults form)
// → 1 when every write succeeded. The records go first, then the counts,
// then the current form deletes the records above the new count: a failed
// write leaves the old count over records that all exist.
int UisWriteFontTables(HANDLE printer, const FontPairRecord *records, uint32_t count, uint32_t flags);
// The description's table in the defaults form when "DefFontTableNum" is
// absent → 1 when written or already present.
int UisWriteDefaultFontTablesOnce(HANDLE printer, SettingsContext *context);
// The area-2 items, then the device fonts, option fonts and table (only
// when changed) → 1 when both parts succeeded. The set-up form writes the
// description's lists.
int UisWriteSettingsAndFonts(HANDLE printer, SettingsContext *context);
int UisWriteSettingsAndFontsAtSetup(HANDLE printer, SettingsContext *context);

// Each active lock's item value as "Lock...Data" (REG_DWORD) in the order
// tray, media, print type, colour, N-up (kind and type), duplex → 1 when
// every one was written (no lock: 1, nothing written); 0 at the first
// failed write.
int UisWriteLockData(HANDLE printer, SettingsContext *context);

// Every '[' and ']' of the text becomes ',' (for ini section names built
// from printer names); the text, null for null.
char16_t *UisBracketsToCommas(char16_t *text);
