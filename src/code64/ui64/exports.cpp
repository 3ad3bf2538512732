// Exported entry points of melvui; each forwards to its body with the same
// arguments (src/code64/ui64/entry/).
#include "plat/platform.h"
#include "ui64/capabilities/device_capabilities.hpp"
#include "ui64/conversion/conversion.hpp"
#include "ui64/document/document_event.hpp"
#include "ui64/entry/ui_entry.hpp"

// The loader calls this on process and thread attach and detach; UiDllMain's result goes back
// unchanged, and on process attach a FALSE makes the load fail.
extern "C" PLATAPI BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  return UiDllMain(instance, reason, reserved);
}
PLAT_MODULE_ENTRY(DllMain)

extern "C" PLATAPI LONG WINAPI DrvDevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam) {
  // Each export here has C linkage and the WINAPI calling convention, and returns its body's
  // result as is, so any error code or count comes from the Ui function alone.
  return UiDevicePropertySheets(info, lParam);
}

extern "C" PLATAPI LONG WINAPI DrvDocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam) {
  return UiDocumentPropertySheets(info, lParam);
}

extern "C" PLATAPI BOOL WINAPI PrinterProperties(HWND owner, HANDLE printer) {
  return UiPrinterProperties(owner, printer);
}

// Both DEVMODE pointers go through in the order output then input, and mode keeps the DM_ flags
// the caller chose.
extern "C" PLATAPI LONG WINAPI DrvDocumentProperties(HWND owner, HANDLE printer, LPWSTR deviceName,
                                                     PDEVMODEW output, PDEVMODEW input, DWORD mode) {
  return UiDocumentProperties(owner, printer, deviceName, output, input, mode);
}

extern "C" PLATAPI LONG WINAPI DrvAdvancedDocumentProperties(HWND owner, HANDLE printer, LPWSTR deviceName,
                                                             PDEVMODEW output, PDEVMODEW input) {
  return UiAdvancedDocumentProperties(owner, printer, deviceName, output, input);
}

// The escape value picks the document event; both buffers go through with their byte sizes.
extern "C" PLATAPI int WINAPI DrvDocumentEvent(HANDLE printer, HDC dc, int escape, ULONG inputSize, PVOID input,
                                              ULONG outputSize, PVOID output) {
  return UiDocumentEvent(printer, dc, escape, inputSize, input, outputSize, output);
}

// The index picks which capability is asked for; output and devmode go through untouched.
extern "C" PLATAPI DWORD WINAPI DrvDeviceCapabilities(HANDLE printer, LPWSTR deviceName, WORD index, PVOID output,
                                                     PDEVMODEW devmode) {
  return UiDeviceCapabilities(printer, deviceName, index, output, devmode);
}

extern "C" PLATAPI BOOL WINAPI DevQueryPrintEx(PDEVQUERYPRINT_INFO info) { return UiDevQueryPrintEx(info); }

// The needed pointer goes through as is, so the body both reads the buffer size from it and
// reports the size it requires.
extern "C" PLATAPI BOOL WINAPI DrvConvertDevMode(LPWSTR printerName, PDEVMODEW input, PDEVMODEW output, PLONG needed,
                                                 DWORD mode) {
  return UiConvertDevMode(printerName, input, output, needed, mode);
}

extern "C" PLATAPI BOOL WINAPI DrvUpgradePrinter(DWORD level, LPBYTE upgradeInfo) {
  return UiUpgradePrinter(level, upgradeInfo);
}

// The event code and flags go through unchanged.
extern "C" PLATAPI BOOL WINAPI DrvPrinterEvent(LPWSTR printerName, INT event, DWORD flags, LPARAM lParam) {
  return UiPrinterEvent(printerName, event, flags, lParam);
}
