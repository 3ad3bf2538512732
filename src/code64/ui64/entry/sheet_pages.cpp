// Page creation of the sheets and the property-sheet host loader.
#include "ui64/entry/sheet_pages.hpp"

#include "core/persistence/settings_files.hpp"
#include "core/printer_strings.hpp"
#include "core/settings_queries.hpp"
#include "core/string_resources.hpp"
#include "plat/module.h"
#include "ui64/entry/ui_entry.hpp"
#include "ui64/page/page_procedures.hpp"
#include "ui64/services/settings/printer_data_records.hpp"
#include "ui64/services/settings/settings_transfer.hpp"

int UiAddSheetPages(SettingsContext *context, uint16_t kinds) {
  if (!context || !context->work || !context->pages) return 0;
  SheetState &sheet = context->work->sheet;
  // Without a host callback and its handle, no page is created, so nothing has to be destroyed.
  if (!sheet.host || !sheet.hostHandle) return 0;
  // The applied mark is cleared before any page is added, so it starts at zero for this sheet.
  sheet.applied = 0;
  int added = 0;
  for (int16_t n = 0; n < context->pages->count; ++n) {
    const PageDescriptor &page = context->pages->rows[n];
    // A kind shares a bit with kinds, for example page kind 0x3 against kinds 0x2; a non-zero node
    // condition skips the page.
    if (!(page.kind & kinds) || CfgEvalNodeCondition(context, page.nameIndex) != 0) continue;
    PROPSHEETPAGEW sheetPage{};
    sheetPage.dwSize = PROPSHEETPAGEW_V3_SIZE;
    sheetPage.dwFlags = PSP_HASHELP;
    sheetPage.hInstance = CfgLoadResourceLibrary(context);
    sheetPage.pszTemplate = MAKEINTRESOURCEW(page.id);
    sheetPage.pfnDlgProc = UiPageOuterProc;
    // Each page's dialog procedure receives the context through lParam.
    sheetPage.lParam = reinterpret_cast<LPARAM>(context);
    // No page-creation callback: PSP_USECALLBACK stays clear.
    HPROPSHEETPAGE handle = CreatePropertySheetPageW(&sheetPage);
    // A page that cannot be created is skipped and not counted.
    if (!handle) continue;
    // Only a page the host accepts is counted; a refused handle is destroyed here, since the host
    // holds no reference to it.
    if (sheet.host(sheet.hostHandle, CPSFUNC_ADD_HPROPSHEETPAGE, reinterpret_cast<LPARAM>(handle), 0))
      ++added;
    else
      DestroyPropertySheetPage(handle);
  }
  return added;
}

LONG UiCallCommonPropertySheet(HWND owner, PFNPROPSHEETUI callback, LPARAM lParam, DWORD *result) {
  HMODULE host = LoadLibraryA("compstui.dll");
  if (!host) return -1;
  auto run = reinterpret_cast<PFN_CommonPropertySheetUIW>(GetProcAddress(host, "CommonPropertySheetUIW"));
  // A missing entry point gives -1, as a missing library does.
  const LONG answer = run ? run(owner, callback, lParam, result) : -1;
  FreeLibrary(host);
  return answer;
}

LONG UiAnswerSheetReason(PROPSHEETUI_INFO &info, LPARAM lParam, LPWSTR title, SettingsContext *context) {
  switch (info.Reason) {
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      auto *out = reinterpret_cast<PROPSHEETUI_INFO_HEADER *>(lParam);
      if (!out) return -1;
      out->Flags = kUiSheetHeaderFlags;
      out->pTitle = title ? title : const_cast<LPWSTR>(CfgGetPrinterName(context));
      out->hInst = UiGetModuleInstance();
      out->IconID = kUiSheetIconId;
      return 1;
    }
    case PROPSHEETUI_REASON_SET_RESULT:
      // A null lParam leaves info.Result unchanged but still answers 1.
      if (const auto *result = reinterpret_cast<const SETRESULT_INFO *>(lParam))
        info.Result = static_cast<ULONG_PTR>(result->Result);
      return 1;
    case PROPSHEETUI_REASON_GET_ICON:
      return -1;
    default:
      return 1;
  }
}

void UiSaveDeviceSetupIfOn(SettingsContext *context) {
  constexpr uint32_t kDeviceSetupTextFlags = 8;
  // Nothing is saved unless the custom set-up asks; the device items are gathered before the
  // settings text is written with flags 8.
  if (!UisIsSaveDeviceSetupOn(context)) return;
  UisSaveDeviceSetupItems(context);
  PerWriteSettingsText(context, kDeviceSetupTextFlags);
}

void UiTellHostDone(SettingsContext *context, PROPSHEETUI_INFO &info) {
  // Result is set even when there is no host callback to tell; with a callback, the host is sent
  // result 1 as well.
  info.Result = 1;
  const SheetState &sheet = context->work->sheet;
  if (sheet.host) sheet.host(sheet.hostHandle, CPSFUNC_SET_RESULT, 0, 1);
}
