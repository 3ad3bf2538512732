/* The common property-sheet host of printer drivers: the platform's
 * "compstui.dll", a built-in module of the loader (plat/module.h) whose
 * CommonPropertySheetUIW libmelvwin also exports.
 *
 * CommonPropertySheetUIW (owner, caller's function, lParam, result out)
 * drives the caller's function (PFNPROPSHEETUI) with these reasons, each
 * with the same PROPSHEETUI_INFO:
 *   1. INIT (lParamInit = lParam): the caller adds its pages with
 *      pfnComPropSheet(hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE, page, 0),
 *      which answers a non-zero handle for a page it took (the page is then
 *      the host's) and 0 otherwise. An answer <= 0 ends the call: nothing is
 *      shown, DESTROY is not called, the answer is ERR_CPSUI_GETLASTERROR.
 *   2. GET_INFO_HEADER (lParam a PROPSHEETUI_INFO_HEADER with cbSize,
 *      hWndParent and the owner filled in): the caller gives Flags
 *      (PSUIHDRF_NOAPPLYNOW, PSUIHDRF_PROPTITLE), pTitle, hInst and IconID
 *      (or hIcon with PSUIHDRF_USEHICON).
 *   3. GET_ICON (lParam a PROPSHEETUI_GETICON_INFO) when the header named no
 *      icon; an answer <= 0 leaves the sheet without one.
 *   4. The sheet is shown (PropertySheetW, plat/commctrl.h) with the pages
 *      in the order they were added. During any reason the caller may call
 *      pfnComPropSheet(.., CPSFUNC_SET_RESULT, 0 or a page, result): the
 *      host calls the caller's function at once with SET_RESULT (lParam a
 *      SETRESULT_INFO holding the result).
 *   5. DESTROY, exactly once after an INIT that succeeded, also when the
 *      sheet could not be shown (no page, an answer <= 0 to the header).
 * The host then writes the caller's final Result into *pResult and answers
 * CPSUI_OK when the sheet ended with OK or an earlier Apply, CPSUI_CANCEL
 * when cancelled, ERR_CPSUI_NO_PROPSHEETPAGE when no page could be shown.
 * Every other host function answers 0. A NULL function answers
 * ERR_CPSUI_INVALID_PDATA. */
#ifndef PLAT_COMPSTUI_H
#define PLAT_COMPSTUI_H

#include "plat/commctrl.h"

#define PROPSHEETUI_REASON_INIT 0
#define PROPSHEETUI_REASON_GET_INFO_HEADER 1
#define PROPSHEETUI_REASON_DESTROY 2
#define PROPSHEETUI_REASON_SET_RESULT 3
#define PROPSHEETUI_REASON_GET_ICON 4

#define CPSFUNC_ADD_HPROPSHEETPAGE 0
#define CPSFUNC_SET_RESULT 9

#define PSUIHDRF_OBSOLETE 0x0001
#define PSUIHDRF_NOAPPLYNOW 0x0002
#define PSUIHDRF_PROPTITLE 0x0004
#define PSUIHDRF_USEHICON 0x0008
#define PSUIHDRF_DEFTITLE 0x0010
#define PSUIHDRF_EXACT_PTITLE 0x0020

#define CPSUI_CANCEL 0
#define CPSUI_OK 1
#define ERR_CPSUI_GETLASTERROR (-1)
#define ERR_CPSUI_ALLOCMEM_FAILED (-2)
#define ERR_CPSUI_INVALID_PDATA (-3)
#define ERR_CPSUI_NO_PROPSHEETPAGE (-8)

typedef LONG_PTR(CALLBACK *PFNCOMPROPSHEET)(HANDLE hComPropSheet, UINT Function, LPARAM lParam1, LPARAM lParam2);

typedef struct _PROPSHEETUI_INFO {
  WORD cbSize;
  WORD Version;
  WORD Flags;
  WORD Reason;
  HANDLE hComPropSheet;
  PFNCOMPROPSHEET pfnComPropSheet;
  LPARAM lParamInit;
  ULONG_PTR UserData;
  ULONG_PTR Result;
} PROPSHEETUI_INFO, *PPROPSHEETUI_INFO;

typedef LONG(CALLBACK *PFNPROPSHEETUI)(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam);

typedef struct _PROPSHEETUI_INFO_HEADER {
  WORD cbSize;
  WORD Flags;
  LPWSTR pTitle;
  HWND hWndParent;
  HINSTANCE hInst;
  union {
    HICON hIcon;
    ULONG_PTR IconID;
  };
} PROPSHEETUI_INFO_HEADER, *PPROPSHEETUI_INFO_HEADER;

typedef struct _PROPSHEETUI_GETICON_INFO {
  WORD cbSize;
  WORD Flags;
  WORD cxIcon;
  WORD cyIcon;
  HICON hIcon;
} PROPSHEETUI_GETICON_INFO, *PPROPSHEETUI_GETICON_INFO;

typedef struct _SETRESULT_INFO {
  WORD cbSize;
  WORD wReserved;
  HANDLE hSetResult;
  LRESULT Result;
} SETRESULT_INFO, *PSETRESULT_INFO;

typedef LONG(WINAPI *PFN_CommonPropertySheetUIW)(HWND hWndOwner, PFNPROPSHEETUI pfnPropSheetUI, LPARAM lParam,
                                                 LPDWORD pResult);

PLAT_EXTERN_C_BEGIN

PLATAPI LONG WINAPI CommonPropertySheetUIW(HWND hWndOwner, PFNPROPSHEETUI pfnPropSheetUI, LPARAM lParam,
                                           LPDWORD pResult);

PLAT_EXTERN_C_END

#endif
