/* Records and codes of a printer driver's user-interface library: the
 * headers the common property-sheet host hands the driver's two sheet
 * functions, the mode bits of DrvDocumentProperties, and the types of the
 * interface library's exports as the spooler looks them up by name. */
#ifndef PLAT_DRIVERUI_H
#define PLAT_DRIVERUI_H

#include "plat/devmode.h"
#include "plat/types.h"

/* fMode bits of DrvDocumentProperties (DocumentPropertiesW's DM_OUT_BUFFER,
 * DM_IN_PROMPT and DM_IN_BUFFER are the same bits). */
#define DM_UPDATE 0x01u
#define DM_COPY 0x02u
#define DM_PROMPT 0x04u
#define DM_MODIFY 0x08u
#define DM_ADVANCED 0x10u
#define DM_NOPERMISSION 0x20u
#define DM_USER_DEFAULT 0x40u

/* DrvDocumentEvent: the event is the low 16 bits of iEsc; DOCUMENTEVENT_SPOOLED
 * above them says the job is spooled. The answers. */
#define DOCUMENTEVENT_CREATEDCPRE 1
#define DOCUMENTEVENT_CREATEDCPOST 2
#define DOCUMENTEVENT_RESETDCPRE 3
#define DOCUMENTEVENT_RESETDCPOST 4
#define DOCUMENTEVENT_STARTDOC 5
#define DOCUMENTEVENT_STARTPAGE 6
#define DOCUMENTEVENT_ENDPAGE 7
#define DOCUMENTEVENT_ENDDOC 8
#define DOCUMENTEVENT_ABORTDOC 9
#define DOCUMENTEVENT_DELETEDC 10
#define DOCUMENTEVENT_ESCAPE 11
#define DOCUMENTEVENT_ENDDOCPOST 12
#define DOCUMENTEVENT_STARTDOCPOST 13
#define DOCUMENTEVENT_SPOOLED 0x10000
#define DOCUMENTEVENT_SUCCESS 1
#define DOCUMENTEVENT_UNSUPPORTED 0
#define DOCUMENTEVENT_FAILURE (-1)

/* Flags of DEVICEPROPERTYHEADER: the caller may not change the printer. */
#define DPS_NOPERMISSION 0x0001u

/* lParamInit of the printer-properties sheet (24 bytes). */
typedef struct _DEVICEPROPERTYHEADER {
  WORD cbSize;
  WORD Flags;
  HANDLE hPrinter;
  LPWSTR pszPrinterName;
} DEVICEPROPERTYHEADER, *PDEVICEPROPERTYHEADER;

/* lParamInit of the printing-preferences sheet (48 bytes); without a sheet
 * (no PROPSHEETUI_INFO) the lParam of the call. */
typedef struct _DOCUMENTPROPERTYHEADER {
  WORD cbSize;
  WORD Reserved;
  HANDLE hPrinter;
  LPWSTR pszPrinterName;
  PDEVMODEW pdmIn;
  PDEVMODEW pdmOut;
  DWORD cbOut;
  DWORD fMode;
} DOCUMENTPROPERTYHEADER, *PDOCUMENTPROPERTYHEADER;

/* The interface library's exports that show or merge settings. */
typedef BOOL(WINAPI *PFN_PrinterProperties)(HWND hwnd, HANDLE hPrinter);
typedef LONG(WINAPI *PFN_DrvDocumentProperties)(HWND hwnd, HANDLE hPrinter, LPWSTR pDeviceName,
                                                PDEVMODEW pdmOutput, PDEVMODEW pdmInput, DWORD fMode);
typedef LONG(WINAPI *PFN_DrvAdvancedDocumentProperties)(HWND hwnd, HANDLE hPrinter, LPWSTR pDeviceName,
                                                        PDEVMODEW pdmOutput, PDEVMODEW pdmInput);
typedef int(WINAPI *PFN_DrvDocumentEvent)(HANDLE hPrinter, HDC hdc, int iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut,
                                          PVOID pvOut);

/* The spooler's calls of the interface library outside the sheets: the job
 * check's record (the error text is the driver's, cchErrorStr characters
 * with room for its terminator; cchNeeded the characters it needs), the
 * upgrade's record of level 1, and the printer events. */
typedef struct _DEVQUERYPRINT_INFO {
  WORD cbSize;
  WORD Level;
  HANDLE hPrinter;
  PDEVMODEW pDevMode;
  LPWSTR pszErrorStr;
  DWORD cchErrorStr;
  DWORD cchNeeded;
} DEVQUERYPRINT_INFO, *PDEVQUERYPRINT_INFO;

typedef struct _DRIVER_UPGRADE_INFO_1 {
  LPWSTR pPrinterName;
  LPWSTR pOldDriverDirectory;
} DRIVER_UPGRADE_INFO_1, *PDRIVER_UPGRADE_INFO_1;

#define PRINTER_EVENT_ADD_CONNECTION 1
#define PRINTER_EVENT_DELETE_CONNECTION 2
#define PRINTER_EVENT_INITIALIZE 3
#define PRINTER_EVENT_DELETE 4
#define PRINTER_EVENT_CACHE_REFRESH 5

/* DrvConvertDevMode's modes and type are in plat/remote_config.h. */
typedef BOOL(WINAPI *PFN_DevQueryPrintEx)(PDEVQUERYPRINT_INFO pDQPInfo);
typedef BOOL(WINAPI *PFN_DrvUpgradePrinter)(DWORD Level, LPBYTE pDriverUpgradeInfo);
typedef BOOL(WINAPI *PFN_DrvPrinterEvent)(LPWSTR pPrinterName, INT DriverEvent, DWORD Flags, LPARAM lParam);

#endif
