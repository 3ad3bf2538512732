// The folders where the settings library keeps its files: the system
// folder, the shared data folder (normally "<system drive>\_melv"), the data
// folder (the shared one on Windows 2000 and later, else the system folder)
// and the per-user data folder "<user profile>\_melv".
//
// Every function writes into dst of size characters (at most the 260 of a
// path) and answers the length of the folder written, 0 when it cannot be
// found or does not fit (dst then empty). The context forms use what the
// context caches; the For forms the given printer record, else the
// context's copy; the ByHandle forms ask the spooler.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"
#include "plat/spooler.h"

// The shared data folder's name below the system drive.
inline constexpr const char16_t *kDataFolderName = u"_melv";
// Printer data naming the data folder of a client-side printer, and the
// driver's registry value naming the shared data folder.
inline constexpr const char16_t *kClientDirectoryValue = u"_MELVDirectoryClient";
inline constexpr const char16_t *kDirectoryValue = u"_MELVDirectory";

int CfgGetSystemDir(char16_t *dst, int size, SettingsContext *context);

// Shared data folder, first rule that yields one: for a client-side printer
// its printer data "_MELVDirectoryClient" (resolved as a settings folder);
// the registry value "_MELVDirectory" as given; the system drive + "_melv".
int CfgGetSharedDataDir(char16_t *dst, int size, SettingsContext *context);
int CfgGetSharedDataDirFor(char16_t *dst, int size, SettingsContext *context, const PRINTER_INFO_2W *info);
int CfgGetSharedDataDirByHandle(char16_t *dst, int size, HANDLE printer);
int CfgGetSharedDataDirByHandleFor(char16_t *dst, int size, HANDLE printer, const PRINTER_INFO_2W *info);

int CfgGetDataDir(char16_t *dst, int size, SettingsContext *context);
int CfgGetDataDirFor(char16_t *dst, int size, SettingsContext *context, const PRINTER_INFO_2W *info);
int CfgGetDataDirByHandle(char16_t *dst, int size, HANDLE printer);
// The same with the printer's record when given (no printer query then).
int CfgGetDataDirByHandleFor(char16_t *dst, int size, HANDLE printer, const PRINTER_INFO_2W *info);

// The user's profile folder through "UserEnv.dll" with the thread's token,
// else the process's → 1/0. When the profile cannot be found and
// forbidFallback is 0, the shared data folder of the printer stands in for
// it (1 when that one is found). The token is closed and the library freed
// on every path.
int CfgQueryUserProfileDir(char16_t *dst, int size, HANDLE printer, int forbidFallback);
int CfgGetUserProfileDirFor(char16_t *dst, int size, HANDLE printer, const PRINTER_INFO_2W *info, int forbidFallback);
int CfgGetUserProfileDir(char16_t *dst, int size, HANDLE printer);
int CfgGetUserProfileDirWith(char16_t *dst, int size, HANDLE printer, const PRINTER_INFO_2W *info);

// Per-user data folder: on Windows 2000 and later "<profile>\_melv", before
// it "<system folder>\norve\_melv\<last part of the profile>". The context
// forms answer the folder of the context's last per-printer ini path first,
// when that holds a drive path.
int CfgGetUserDataDir(char16_t *dst, int size, SettingsContext *context);
int CfgGetUserDataDirFor(char16_t *dst, int size, SettingsContext *context, const PRINTER_INFO_2W *info);
int CfgGetUserDataDirByHandle(char16_t *dst, int size, HANDLE printer);
int CfgGetUserDataDirByHandleFor(char16_t *dst, int size, HANDLE printer, const PRINTER_INFO_2W *info);
// The body of the ByHandle forms. The settings folder of printer data asks
// it without the fallback: the fallback's shared data folder may itself be
// that printer-data value, which would ask for the per-user folder again.
int CfgFindUserDataDir(char16_t *dst, int size, HANDLE printer, const PRINTER_INFO_2W *info, int forbidFallback);
