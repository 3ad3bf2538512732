// Path builders over the system folders, and the expansion of relative and
// macro paths taken from ini files ("%windir%", "%sysdir%", "..\", ".\",
// "%SYSTEMROOT%", "%SYSTEMDRIVE%"), which the driver does itself. Macros
// compare without regard to case.
//
// Every builder writes at most min(size, 260) characters into dst and
// answers dst, emptied when a folder is missing or the result would not
// fit: the names joined come from ini files and printer data.
#pragma once

#include "core/settings_context.hpp"
#include "plat/spooler.h"

// Data folder + "\" + name (the For form finds the folder with the given
// printer record).
char16_t *CfgBuildDataDirPath(char16_t *dst, int size, const char16_t *name, SettingsContext *context);
char16_t *CfgBuildDataDirPathFor(char16_t *dst, int size, const char16_t *name, SettingsContext *context,
                                 const PRINTER_INFO_2W *info);
// Windows or system folder + "\" + name.
char16_t *CfgBuildWindowsPath(char16_t *dst, int size, const char16_t *name);
char16_t *CfgBuildWindowsPathFor(char16_t *dst, int size, const char16_t *name, SettingsContext *context);
char16_t *CfgBuildSystemPath(char16_t *dst, int size, const char16_t *name);
// The system drive ("C:\") followed by rest as it is.
char16_t *CfgBuildSystemDrivePath(char16_t *dst, int size, const char16_t *rest);
// One folder up from the system folder per leading "..\" of the path, then
// "\" + the rest; empty when the system folder is too shallow.
char16_t *CfgBuildPathUpFromSystemDir(char16_t *dst, int size, const char16_t *path);

// Expands a relative path from an ini file in place. A drive path stays as
// it is (1). Otherwise, with mode 1 on Windows 2000 and later:
//   "%windir%<rest>"  driver folder + rest
//   "%sysdir%<rest>"  the printer's data folder + "\" + rest
//   ".\<name>"        driver folder + name
//   other             driver folder + the path
// and in every other case the Windows folder (for "%windir%") or the
// system folder + "\" in their place; "..\" climbs from the system folder
// in every mode. A path of 260 or more characters answers 0 and stays as it
// was; a result that does not fit empties it. 1 when the expanded path is
// not empty.
int CfgExpandPath(char16_t *path, int size, int mode, SettingsContext *context);
// CfgExpandPath with mode 1, and then 1 only for a valid file name.
int CfgExpandPathIfValid(char16_t *path, int size, SettingsContext *context);
// "%SYSTEMDRIVE%<rest>" → system drive + rest (so "%SYSTEMDRIVE%\x" gives
// "C:\\x"); "%SYSTEMROOT%<rest>" → Windows folder + "\" + rest. A drive
// path stays (1); any other path stays and answers 0; otherwise 1 when the
// result is not empty.
int CfgExpandSystemMacros(char16_t *path, int size, SettingsContext *context);
