// Paths of the per-printer settings ini ("melvsets.ini", driver constant
// slot 2) and of the settings files in the data folders.
//
// On a terminal server each user keeps the per-printer ini in the per-user
// data folder, unless the context was opened by the install set-up (open
// mode bit 0x40000), which works on the shared copy in the data folder.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"
#include "plat/spooler.h"

// Flags of CfgMakeDataDirFilePath: the extension given to the file.
inline constexpr uint32_t kDataFileNsd = 0x4;
inline constexpr uint32_t kDataFileNsq = 0x10;

// The per-printer ini path, rebuilt into the work area by every call: slot
// 2 as it is when it holds a drive path; else the per-user data folder (on
// a terminal server without open-mode bit 0x40000) or, when that is not
// found and in every other case, the data folder, + "\" + the slot's name.
// Empty when no folder is found or the path would not fit. The For form
// tests the terminal server and finds the folders with the given records.
const char16_t *CfgGetPrinterIniPath(SettingsContext *context);
const char16_t *CfgGetPrinterIniPathFor(SettingsContext *context, const PRINTER_INFO_2W *info,
                                        const DRIVER_INFO_3W *driver);

// The back end of the exported ini-name query: the per-user data folder
// (mode 1) or the data folder (other modes) of the printer + "\" + the
// model's own slot-2 name → 1; 0 with dst empty when the folder is not
// found or the path does not fit dst (at most 260 characters).
int CfgGetIniFileNameByMode(char16_t *dst, int size, int mode, HANDLE printer);

// A settings file in the per-printer ini's folder (the per-user one on a
// terminal server unless open-mode bit 0x40000, with no fallback; else the
// data folder): folder + "\" + the file part of name with the extension
// "nsr" → 1; 0 (dst empty) when the folder is not found or the path does
// not fit size characters.
int CfgMakeNsrPath(char16_t *dst, const char16_t *name, int size, SettingsContext *context);
int CfgBuildNsrPath(char16_t *dst, const char16_t *name, int size, SettingsContext *context);
// The shared data folder + "\" + the file part of name with the extension
// "nsd" (flag 0x4) or "nsq" (flag 0x10) → 1; 0 for a null argument, another
// flag, a missing folder or a path that does not fit.
int CfgMakeDataDirFilePath(char16_t *dst, const char16_t *name, int size, SettingsContext *context, uint32_t flag);
int CfgBuildNsqPath(char16_t *dst, const char16_t *name, int size, SettingsContext *context);
