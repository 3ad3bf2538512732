// Renamed local printers: the test and the migration of their settings.
// UNFINISHED: bodies answer failure until the migration lands.
#include "ui64/setup/renamed_printers.hpp"

int UisHasClientName(SettingsContext *) { return 0; }
int UisPrinterHasClientName(HANDLE) { return 0; }
int UisIsLocalPrinter(HANDLE) { return 0; }
int UisInfoIsLocalPrinter(const PRINTER_INFO_2W *) { return 0; }
int UisIsRemoteServerType17(HANDLE, const char16_t *) { return 0; }
int UisIsPrinterRenamed(HANDLE, const PRINTER_INFO_2W *) { return 0; }
int UisMigrateRenamedPrinter(SettingsContext *) { return 0; }
