/* Every header of the window layer compiles as C11; this unit reports the
 * records as C lays them out so the test can hold C++ to the same. */
#include <string.h>

#include "plat/commctrl.h"
#include "plat/commdlg.h"
#include "plat/compstui.h"
#include "plat/controls.h"
#include "plat/dialog.h"
#include "plat/gdi.h"
#include "plat/toolbar_ui.h"
#include "plat/user_script.h"
#include "plat/uxtheme.h"
#include "plat/window.h"

/* Index 0 to 15 selects a record and returns its size as C lays it out, and any other index gives
   0, so the C++ side can compare each index with its own sizeof. */
size_t win_c11_record_size(int which) {
  switch (which) {
    case 0: return sizeof(PROPSHEETPAGEW);
    case 1: return sizeof(PROPSHEETHEADERW);
    case 2: return sizeof(OPENFILENAMEW);
    case 3: return sizeof(PROPSHEETUI_INFO);
    case 4: return sizeof(PROPSHEETUI_INFO_HEADER);
    case 5: return sizeof(TVINSERTSTRUCTW);
    case 6: return sizeof(LVITEMW);
    case 7: return sizeof(NMLISTVIEW);
    case 8: return sizeof(TCITEMW);
    case 9: return sizeof(TEXTMETRICW);
    case 10: return sizeof(LOGBRUSH);
    case 11: return sizeof(DOCINFOW);
    case 12: return sizeof(ToolbarUiRequest);
    case 13: return sizeof(ToolbarUiOps);
    case 14: return sizeof(PSHNOTIFY);
    case 15: return sizeof(INITCOMMONCONTROLSEX);
    default: return 0;
  }
}

/* Offsets of chosen fields under their own numbering, 0 to 7, with any other index giving 0; the
   indexes do not match those of win_c11_record_size (index 3 here is a field of OPENFILENAMEW). */
size_t win_c11_offset(int which) {
  switch (which) {
    case 0: return offsetof(PROPSHEETPAGEW, lParam);
    case 1: return offsetof(PROPSHEETHEADERW, ppsp);
    case 2: return offsetof(OPENFILENAMEW, lpstrFile);
    case 3: return offsetof(OPENFILENAMEW, lCustData);
    case 4: return offsetof(PROPSHEETUI_INFO, lParamInit);
    case 5: return offsetof(TVINSERTSTRUCTW, item);
    case 6: return offsetof(NMLISTVIEW, uNewState);
    case 7: return offsetof(PROPSHEETUI_INFO_HEADER, hIcon);
    default: return 0;
  }
}

static INT_PTR CALLBACK win_c11_page_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  (void)dialog;
  (void)wparam;
  (void)lparam;
  /* Answers TRUE only for WM_INITDIALOG and FALSE for every other message. */
  return message == WM_INITDIALOG;
}

/* C code fills a page through the unions' names and makes and drops it. */
int win_c11_page_of(HINSTANCE instance, LPCWSTR template_name) {
  PROPSHEETPAGEW page;
  /* Zeroing first leaves every field not set below at zero, including the union members not
     chosen, and dwSize then carries the C size of the record. */
  memset(&page, 0, sizeof page);
  page.dwSize = sizeof page;
  page.hInstance = instance;
  page.pszTemplate = template_name;
  page.pfnDlgProc = win_c11_page_proc;
  /* Gives 1 only when the page is both created and destroyed; a failed creation gives 0 without
     calling DestroyPropertySheetPage. */
  HPROPSHEETPAGE handle = CreatePropertySheetPageW(&page);
  if (handle == NULL) return 0;
  return DestroyPropertySheetPage(handle) ? 1 : 0;
}

/* The colour is packed by the C expansion of RGB so the test can compare it with the C++ one. */
COLORREF win_c11_colour(void) { return RGB(1, 2, 3); }
