// The printer driver's folder and the files the settings library finds in
// it: the driver data ini and the UI resource library.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"
#include "plat/spooler.h"

inline constexpr int kPathChars = 260;  // fixed path buffers, terminator included

// The printer driver's folder (its driver path cut after the last
// backslash; system folder + "\spool\drivers\w32x86\2\" when the driver
// cannot be read) into a buffer of kPathChars characters. The From form
// takes the folder from the given record when there is one. Returns dst.
char16_t *CfgGetDriverDirectoryInto(HANDLE printer, char16_t *dst);
char16_t *CfgGetDriverDirectoryIntoFrom(HANDLE printer, char16_t *dst, const DRIVER_INFO_3W *driver);
// Driver folder + name into dst (kPathChars characters). dst is left as it
// was when no driver folder is found, and emptied when the joined path
// would not fit.
char16_t *CfgBuildDriverDirPath(char16_t *dst, int size, const char16_t *name, HANDLE printer);
char16_t *CfgBuildDriverDirPathFrom(char16_t *dst, int size, const char16_t *name, HANDLE printer,
                                    const DRIVER_INFO_3W *driver);

// The context's driver folder (from its driver record when the opener gave
// one), rewritten into the work area by every call; null without a work
// area.
const char16_t *CfgGetDriverDirectory(SettingsContext *context);
// The driver folder with the file name appended, in the same work-area
// buffer; empty when the path would not fit.
const char16_t *CfgBuildDriverFilePath(SettingsContext *context, const char16_t *fileName);

// The driver data ini (driver constant slot 51): the slot as it is when it
// holds a drive path, else the driver folder + its name. Work area; empty
// when the path would not fit.
const char16_t *CfgGetDriverIniPath(SettingsContext *context);
// The same with the driver folder of the given record (the printer's when
// it is null).
const char16_t *CfgGetDriverIniPathFrom(SettingsContext *context, const DRIVER_INFO_3W *driver);
// Whether a read of the driver's ini (the path CfgGetDriverIniPath gave)
// can find a key: during an open its section names are read once, and an
// ini without sections (missing, most often) answers every read with the
// default without being looked for again. Outside an open: true.
bool CfgDriverIniHasSections(SettingsContext *context, const char16_t *iniPath);

// The UI resource library: the driver folder + the compiled description's
// resource library name, with the two characters before its extension
// replaced by the language code of kdmLanguageID. Empty without a name or
// when the path would not fit. Shares the driver folder's work-area
// buffer.
const char16_t *CfgGetResourceDllPath(SettingsContext *context);
// 1 when that path's language letters (before a three-letter extension)
// are "JP" in either case.
int CfgIsJapaneseResourceDll(SettingsContext *context);
