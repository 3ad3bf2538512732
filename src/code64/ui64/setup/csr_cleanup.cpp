// Client-side-rendering clean-up of the per-printer inis and the tests of
// the export frame.
// UNFINISHED: bodies answer failure until the clean-up lands.
#include "ui64/setup/csr_cleanup.hpp"

int UisHasNoDsSpoolerName(HANDLE) { return 0; }
int UisIsNotPublishedPrinter(HANDLE printer) { return UisHasNoDsSpoolerName(printer); }
int UisIsCsrPrinterName(HANDLE, const PRINTER_INFO_2W *) { return 0; }
int UisRunCleanupType4(HANDLE, const PRINTER_INFO_2W *) { return 1; }
int UisRunCleanupType5(HANDLE, const PRINTER_INFO_2W *) { return 1; }
int UisRunPrinterCleanup(HANDLE, const PRINTER_INFO_2W *, int, int) { return 1; }
int UisCheckCsrIniCorrection(HANDLE, const PRINTER_INFO_2W *, int) { return 0; }
int UisCorrectCsrIni(HANDLE, const PRINTER_INFO_2W *, int, int) { return 0; }
int UisRemoveCsrSectionsFromSharedInis(HANDLE, const PRINTER_INFO_2W *, int) { return 1; }
size_t UisDropCsrSections(const uint8_t *, size_t, uint8_t *, bool *dropped) {
  if (dropped) *dropped = false;
  return 0;
}
int UisRemoveCsrSectionsFromFile(const char16_t *) { return 0; }
