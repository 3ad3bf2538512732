// Printer and driver strings of a context and the small path and language
// helpers that opening a context needs: the server-name rebuild of a
// connection's printer name (the cache key), the driver folder where the
// terminal-server test library is looked up, the driver name, and the
// language code of the printer's help file.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"
#include "plat/spooler.h"

inline constexpr int kPathChars = 260;  // fixed path buffers, terminator included

// On Vista and later, a name beginning "\\" becomes "\\" + the printer's
// DsSpooler "shortServerName" + "\" + "printerName" when both are present,
// non-empty and fit; otherwise the name stays as it was.
void CfgRebuildServerPrinterName(HANDLE printer, char16_t *name, int size);

// The printer driver's folder (its driver path cut after the last
// backslash; system folder + "\spool\drivers\w32x86\2\" when the driver
// cannot be read) into a buffer of kPathChars characters. The From form
// takes the folder from the given record when there is one. Returns dst.
char16_t *CfgGetDriverDirectoryInto(HANDLE printer, char16_t *dst);
char16_t *CfgGetDriverDirectoryIntoFrom(HANDLE printer, char16_t *dst, const DRIVER_INFO_3W *driver);
// Driver folder + name into dst (kPathChars characters); dst is left as it
// was when the driver cannot be read or the result would not fit.
char16_t *CfgBuildDriverDirPath(char16_t *dst, int size, const char16_t *name, HANDLE printer);
char16_t *CfgBuildDriverDirPathFrom(char16_t *dst, int size, const char16_t *name, HANDLE printer,
                                    const DRIVER_INFO_3W *driver);

// The context's driver name (work area): from the cached printer-info copy
// or a fresh PRINTER_INFO_2, else driver-constant slot 49. Null without a
// work area.
const char16_t *CfgGetDriverName(SettingsContext *context);

// Language codes of the model's language table.
const char16_t *CfgCanonicalLanguageCode(const char16_t *code);  // "us" when unknown
const char16_t *CfgLanguageCodeFromFileName(const char16_t *fileName, SettingsContext *context);
// The code of the printer's help-file name (printer data "HelpFileName"),
// "us" when the value cannot be read.
const char16_t *CfgGetHelpFileLanguageCode(SettingsContext *context);
