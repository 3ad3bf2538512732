// Printer, driver and file names of the UI in forms that work from a bare
// printer handle, a given printer or driver record or a caller's buffer,
// the help-file and picture-library paths, and four small state tests.
// Paths are at most 260 characters; a result kept in the context's work
// area is overwritten by the next call of the same operation.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"
#include "plat/spooler.h"

// The printer name of the printer's level-2 record, copied when shorter
// than size and then normalised; dst unchanged when the record cannot be
// had; null for a null dst. The Of form is the same operation.
char16_t *UisGetPrinterNameByHandle(HANDLE printer, char16_t *dst, int size);
char16_t *UisGetPrinterNameOf(HANDLE printer, char16_t *dst, int size);
// The same from a record the caller holds; nothing without record or name.
void UisCopyNormalizedPrinterName(HANDLE printer, char16_t *dst, int size, const PRINTER_INFO_2W *info);
// The driver name of the printer's level-2 record, else the model's
// fall-back driver name (driver constant slot 49) → dst (size characters).
char16_t *UisGetPrinterDriverName(HANDLE printer, char16_t *dst, int size);

// The two-letter UI language: from the installed driver's help file when
// the context was opened in mode 1, else from printer data "HelpFileName";
// "us" when neither gives one. Work area.
const char16_t *UisGetContextLanguageCode(SettingsContext *context);

// Mode 1: the per-user data folder of the printer, other modes the shared
// data folder; + "\" + the per-printer ini name → 1; 0 (dst empty) when the
// folder cannot be had or the path does not fit.
int UisBuildPrinterIniPathByHandle(char16_t *dst, int size, int mode, HANDLE printer, const PRINTER_INFO_2W *info);
// The driver data ini: its name as it is when a drive path, else the
// driver folder (of the given record) + the name. Work area.
const char16_t *UisGetDriverIniPathFor(SettingsContext *context, const DRIVER_INFO_3W *driver);
// The driver folder + the install ini name ("NRVINS.INI"). Work area.
const char16_t *UisGetInstallIniPath(SettingsContext *context);
// The driver folder of the given record (or the printer's); the system
// folder + "\spool\drivers\w32x86\2\" when none can be had. Work area.
const char16_t *UisGetDriverDirectoryFor(SettingsContext *context, const DRIVER_INFO_3W *driver);
// The printer's driver folder + name into dst (260 characters) → dst.
char16_t *UisBuildDriverFilePath(HANDLE printer, char16_t *dst, const char16_t *name);
// The driver folder + printer data "HelpFileName"; without it the UI
// language library's path with "hlp" for its extension. Work area.
const char16_t *UisGetHelpFilePath(SettingsContext *context);
// The driver folder + the UI resource library's name with the characters
// at length - 8, - 6 and - 5 replaced by 'C', 'X', 'X'. Work area.
const char16_t *UisGetPictureLibraryPath(SettingsContext *context);

// Bits of UisGetAuthenticationEntryMask.
inline constexpr uint32_t kAuthUserNameEntry = 0x1;
inline constexpr uint32_t kAuthPasswordEntry = 0x2;
inline constexpr uint32_t kAuthNetworkKeyEntry = 0x4;
// 0 when authentication is off; else, for each bit asked, the bit when its
// entry is filled in (the network key only in secure mode).
uint32_t UisGetAuthenticationEntryMask(SettingsContext *context, uint32_t which);
// kdmLockInfoLockInfo.
uint32_t UisIsLockInfoOn(SettingsContext *context);
// 1 when the process's main module is the Windows folder's explorer.exe
// (any case).
int UisIsHostExplorer();
