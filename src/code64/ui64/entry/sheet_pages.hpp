// The pages of a sheet handed to the common property-sheet host, and the
// host loader that runs a sheet through "compstui.dll".
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"
#include "plat/compstui.h"

// Kind bits of a page that belongs to a sheet.
inline constexpr uint16_t kUiDocumentSheetPages = 0x1;
inline constexpr uint16_t kUiDeviceSheetPages = 0x2;

// Clears sheetApplied, then hands the host each page of the context, in
// table order, whose kind shares a bit with `kinds` and whose description
// node's own condition does not hold → the pages the host took; 0 without
// a context, work area or host. A page the host refuses is destroyed again.
int UiAddSheetPages(SettingsContext *context, uint16_t kinds);

// Loads "compstui.dll" and runs CommonPropertySheetUIW (owner, callback,
// lParam, result out) → its answer; -1 when the library or the entry
// point is missing.
LONG UiCallCommonPropertySheet(HWND owner, PFNPROPSHEETUI callback, LPARAM lParam, DWORD *result);

// The reasons both sheets answer alike: GET_INFO_HEADER (flags 6, the
// title, melvui's module and icon 64082) → 1; SET_RESULT (the Result taken
// from lParam's SETRESULT_INFO) → 1; GET_ICON → -1; any other → 1. A null
// title (PrinterProperties names no printer) gives the context's printer
// name rather than no title.
LONG UiAnswerSheetReason(PROPSHEETUI_INFO &info, LPARAM lParam, LPWSTR title, SettingsContext *context);

// The steps both sheets end a confirmed sheet with: the device items saved
// into the driver's default settings file when the custom set-up asks for
// it, and the host told of the result (Result 1, CPSFUNC_SET_RESULT).
void UiSaveDeviceSetupIfOn(SettingsContext *context);
void UiTellHostDone(SettingsContext *context, PROPSHEETUI_INFO &info);
