// A local printer renamed since its settings were stored: the test that
// tells it ("MELVPrinterName" missing or another name) and the migration
// of its stored settings to the new name, run once before the sheets open.
// Connections, client-side printers ("ClientName") and server type 17
// printers are never migrated.
//
// A migration whose "MELVPrinterName" could never be written would run at
// every opening: it first tests whether the printer's data can be written
// and, when not, answers 0 with ERROR_ACCESS_DENIED and writes nothing.
#pragma once

#include "core/settings_context.hpp"
#include "plat/spooler.h"

// Printer data "ClientName" is readable (520 bytes) and not empty.
int UisHasClientName(SettingsContext *context);
int UisPrinterHasClientName(HANDLE printer);
// The record names no server.
int UisIsLocalPrinter(HANDLE printer);
int UisInfoIsLocalPrinter(const PRINTER_INFO_2W *info);
// The remote-configuration library reports server type 17 for the name.
int UisIsRemoteServerType17(HANDLE printer, const char16_t *printerName);

// 1 for a local printer without a client name, not of server type 17,
// whose "MELVPrinterName" is missing or differs (any case) from its name.
int UisIsPrinterRenamed(HANDLE printer, const PRINTER_INFO_2W *info);
// The stored settings moved to the new name under the named mutex; the
// install stamped again and "MELVPrinterName" / "DriverName" written → 1;
// 0 when nothing was to do or the printer data cannot be written. *moved
// (when given) is set once the stored settings were touched, whatever the
// answer.
int UisMigrateRenamedPrinter(SettingsContext *context, bool *moved = nullptr);
