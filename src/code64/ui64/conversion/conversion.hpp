// melvui's exports the spooler calls outside the sheets: the job check, the
// device-mode conversion (where a new or upgraded printer first gets its
// stored settings), the upgrade of a printer's driver files and the printer
// events; the rights each opens the printer with, the spooler-identity
// brackets and the message formatter of the job check's error text.
#pragma once

#include <cstdint>

#include "plat/driverui.h"
#include "plat/module.h"
#include "plat/spooler.h"

// The rights tried, in order, when a step opens a printer (no data type,
// no device mode); the list ends with 0.
inline constexpr DWORD kRightsReadOnly[] = {PRINTER_READ, 0};
inline constexpr DWORD kRightsAll[] = {PRINTER_ALL_ACCESS, 0};
inline constexpr DWORD kRightsAddConnection[] = {PRINTER_ALL_ACCESS, PRINTER_READ, 0};
inline constexpr DWORD kRightsDelete[] = {PRINTER_ALL_ACCESS, SERVER_ALL_ACCESS, PRINTER_ACCESS_USE, 0};

// The printer opened with the first of the rights the spooler grants → the
// handle, null when none is granted (the last refusal's error kept).
HANDLE UiOpenPrinterTrying(const char16_t *printerName, const DWORD *rights);

// 1 when the named printer is a connection to a remote printer; 0 when it
// is not or cannot be opened.
int UiIsPrinterOnServer(const char16_t *printerName);

// The spooler-identity bracket of the printer events: the client's token
// (null when the thread could not revert), and the client taken back with
// it (nothing for a null token).
HANDLE UiRevertToPrinterSelf();
void UiImpersonatePrinterClient(HANDLE token);

// Formats into buffer (capacity characters, the last always a terminator):
// "%!" a string resource of the module by the next 32-bit id, "%d" "%u"
// "%x" "%X" the next 32-bit value, "%s" the next wide text (a null one
// inserts a space and counts nothing), "%c" the next character, any other
// "%<c>" the character itself. *needed (when given) gets the characters
// the whole text needs with its terminator, counted on after the buffer is
// full; without it formatting stops there → the characters written.
uint32_t UiFormatResourceMessage(HMODULE module, char16_t *buffer, uint32_t capacity, uint32_t *needed,
                                 const char16_t *format, ...);

// The export bodies.
BOOL UiDevQueryPrintEx(DEVQUERYPRINT_INFO *info);
BOOL UiConvertDevMode(const char16_t *printerName, const DEVMODEW *input, DEVMODEW *output, LONG *needed,
                      DWORD mode);
BOOL UiUpgradePrinter(DWORD level, const uint8_t *upgradeInfo);
BOOL UiPrinterEvent(const char16_t *printerName, int event, DWORD flags, LPARAM lParam);
