// The bodies of melvui's exported entry points (each export forwards to
// its body with the same arguments) and the library's process-wide state.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"
#include "plat/compstui.h"
#include "plat/driverui.h"
#include "ui64/entry/export_frame.hpp"

// The full size of the driver's device mode, public and private parts.
inline constexpr LONG kUiDevmodeBytes = 1236;
// The sheets' header: no Apply button, the title a printer name, the icon
// of melvui's own resources.
inline constexpr WORD kUiSheetHeaderFlags = PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE;
inline constexpr ULONG_PTR kUiSheetIconId = 64082;

// The library's module handle, kept at process attach; the hInst of every
// sheet header.
HINSTANCE UiGetModuleInstance();
void UiSetModuleInstance(HINSTANCE instance);

// Process attach: the module handle and the settings library's locks (and
// the UI build of the library: its hooks and module table). Detach: the
// descriptions, every parked context and the locks. → TRUE for every
// reason.
BOOL UiDllMain(HINSTANCE instance, DWORD reason, void *reserved);

LONG UiDevicePropertySheets(PROPSHEETUI_INFO *info, LPARAM lParam);
LONG UiDocumentPropertySheets(PROPSHEETUI_INFO *info, LPARAM lParam);
BOOL UiPrinterProperties(HWND owner, HANDLE printer);
LONG UiDocumentProperties(HWND owner, HANDLE printer, LPWSTR deviceName, DEVMODEW *output, DEVMODEW *input,
                          DWORD mode);
LONG UiAdvancedDocumentProperties(HWND owner, HANDLE printer, LPWSTR deviceName, DEVMODEW *output,
                                  DEVMODEW *input);

// The device-mode work without a user interface: the caller's input merged
// when DM_MODIFY asks, the output written only with DM_COPY or DM_UPDATE →
// 1236 (fMode 0 or no output; cbOut set to it), 1 done, -1 failed.
LONG UiMergeDevModeWithoutUi(DOCUMENTPROPERTYHEADER *header, const UiPrinterFrame &frame, int nameChanged);
