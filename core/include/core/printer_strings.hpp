// Printer and driver strings of a context, kept in its work area and filled
// from the spooler's printer information on first use: the printer name
// (with a connection's server part rebuilt; also the context's ini
// section), the plain printer name, the connection name, the driver name
// and the model name.
#pragma once

#include <cstdint>

#include "core/driver_folder.hpp"
#include "core/language_codes.hpp"
#include "core/settings_context.hpp"
#include "plat/spooler.h"

// On Vista and later, a name beginning "\\" becomes "\\" + the printer's
// DsSpooler "shortServerName" + "\" + "printerName" when both are present,
// non-empty and fit; otherwise the name stays as it was.
void CfgRebuildServerPrinterName(HANDLE printer, char16_t *name, int size);

// The printer name of the work area, from the given record, else the
// context's record copy, else the spooler (empty when none answers). The
// section forms return the same buffer.
const char16_t *CfgGetPrinterName(SettingsContext *context);
const char16_t *CfgGetPrinterNameFrom(SettingsContext *context, const PRINTER_INFO_2W *info);
const char16_t *CfgGetPrinterSection(SettingsContext *context);
const char16_t *CfgGetPrinterSectionName(SettingsContext *context);
// The printer name exactly as the spooler gives it.
const char16_t *CfgGetPrinterNamePlain(SettingsContext *context);

// A client-side-rendering connection ("\\CSR|server\..." with a server
// name in its record) becomes "\\server\<DsSpooler printerName>" on Vista
// and later. The builder answers dst (possibly left empty) or null when no
// printer record can be had.
char16_t *CfgBuildCsrConnectionName(HANDLE printer, char16_t *dst, int size, const PRINTER_INFO_2W *info);
// The context's connection name: the rebuilt one, else the plain printer
// name.
const char16_t *CfgGetPrinterConnectionName(SettingsContext *context);
// The same into a caller buffer, falling back to the record's printer
// name; null without a record.
char16_t *CfgGetPrinterConnectionNameInto(HANDLE printer, char16_t *dst, int size, const PRINTER_INFO_2W *info);

// The context's driver name (work area): from the cached printer-info copy
// or a fresh PRINTER_INFO_2, else driver-constant slot 49. Null without a
// work area.
const char16_t *CfgGetDriverName(SettingsContext *context);

// "Models" of the driver-name section of the driver data ini (at most 32
// characters, work area); null when empty.
const char16_t *CfgReadModelName(SettingsContext *context);
