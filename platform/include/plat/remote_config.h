/* The remote-configuration library "NVBIDISS.dll": on a terminal server
 * whose printers are connections to a print server, it hands the driver the
 * server's copy of a printer's configuration (printer data, files such as
 * the bidi ini, the device mode). The driver loads it from the system
 * folder when HKLM "Software\NORVE\Umbra Printer Driver" value "NVBIDI_FLG"
 * (4 bytes) is 1; the library itself refuses to work otherwise, or when the
 * settings do not make the machine a terminal server ([system]
 * terminal_server): ERROR_NOT_SUPPORTED. The project builds one
 * (platform/companions/remote/); melvspool installs it into the system
 * folder with a driver whose driver.ini names it.
 *
 * The print server's side
 *   A printer "\\SERVER\NAME" of the spooler is a connection to SERVER. What
 *   that server keeps lies under <state root>/printservers/<server>/ (names
 *   as the companions name printers: lower case, other characters as %XXXX):
 *     printers/<name>.ini  the server's copy of the printer:
 *       [Printer]            Type = 17 or 18 (the server keeps the
 *                            configuration; 18 also the device mode), or 19
 *                            (kept, but the server refuses connections);
 *                            Version = the server's major.minor (10.0)
 *       [PrinterDriverData]  values "dword:N", "binary:HEX" or "sz:TEXT"
 *       [DeviceMode]         Data = binary:HEX (dmSize + dmDriverExtra bytes)
 *     drives/c/...         the server's disk: "%SystemDrive%" is its C:,
 *                          "%SystemRoot%" C:\Windows, "%Driver%" its driver
 *                          folder C:\Windows\system32\spool\drivers\x64\3.
 *   A local printer configured from a server's printer is named in
 *   <state root>/printservers/local.ini, [Printers] "<local name> =
 *   \\SERVER\NAME": it is then kept as that printer is (a value of another
 *   form: ERROR_INVALID_DATA).
 *   Every call reads the server's side afresh, so a change there is what the
 *   next call sees. A damaged printer file is refused (ERROR_INVALID_DATA).
 *
 * Entries (bound by name; all but NVGetServerType answer 0 for success,
 * else an error code). Server paths are 8-bit (ANSI code page) and may
 * begin with one of the macros above, as the driver passes them; a server
 * path must stay on the server's drives (a ".." that climbs above its
 * drive, a path without a macro or drive letter, a UNC path:
 * ERROR_BAD_PATHNAME; a ".." within the drive steps back a folder). Local
 * paths may begin with "%SystemDrive%" or "%SystemRoot%" of this machine,
 * else are platform paths. A session is the handle a connect call made;
 * every call on it names the server type it was made with (else
 * ERROR_INVALID_PARAMETER).
 *   NVGetServerType (printer, 520, 512, server printer name out, server
 *     information out) -> the server type (a byte's value): 17, 18 or 19 for
 *     a connection (or a local printer configured from a server's printer)
 *     whose server keeps its configuration; 0 otherwise (last error 0: a
 *     local printer of its own or one its server does not keep; else the
 *     error). The name buffer holds 260 characters, the information
 *     NV_SERVER_INFO. The library remembers the server for NVPrintConfigConnect
 *     (per process) and, in the user's hive, "Software\NORVE\Umbra Printer
 *     Driver\NVBIDISS\<printer>" ("Server", "Type"), which
 *     NVSaveInformationClear deletes.
 *   NVPrintConfigConnect (type, &session, work area): connects to the server
 *     last named by NVGetServerType; NVPrintConfigConnectEx (type, &session,
 *     work area, server information, &word) to the one the information
 *     names (*word = 1). Type 17 or 18; a server that keeps the printer as
 *     type 19 refuses (ERROR_ACCESS_DENIED); no such server:
 *     ERROR_BAD_NETPATH. The work area (NV_CONNECTION_AREA) receives the
 *     connection; NVPrintConfigDisConnect (session, work area, type) must be
 *     given the same area.
 *   NVClientOSType (session, type, &NV_CLIENT_INFO): this machine's version.
 *   NVGetPrinterDataSize (session, type, printer, key, value, &size) and
 *     NVGetPrinterData (session, type, printer, key, value, size, buffer):
 *     key "PrinterDriverData" (another: ERROR_FILE_NOT_FOUND); a missing
 *     value ERROR_FILE_NOT_FOUND, a buffer too small ERROR_MORE_DATA.
 *   NVDevmodeSize (session, type, printer, &size), NVDevmode (session, type,
 *     printer, size, buffer): the server's device mode (ERROR_FILE_NOT_FOUND
 *     when it keeps none; ERROR_INSUFFICIENT_BUFFER).
 *   NVRegFileGetSize (session, type, server path, 1, printer or NULL, &size):
 *     the file's size, 0 when it does not exist; the printer is needed for
 *     "%Driver%". NVRegFileGetData (same, buffer, size): its bytes.
 *   NVGetDataFile (session, type, server path, local path, 0, 0, size):
 *     copies the file into the local one (replaced in one step; its folder
 *     must exist); `size` must be the file's size now (ERROR_INVALID_DATA
 *     when it changed since it was asked).
 *   NVSetDevmode (type, printer, path of the driver's UI library, its
 *     conversion entry "DrvConvertDevMode", server information, &word):
 *     takes the server's device mode, converts it through the driver's entry
 *     (driver default, then CDM_CONVERT) and makes it the user's own device
 *     mode of the local printer (SetPrinterW level 9); *word = its size.
 *     A type-17 server that keeps no device mode: nothing set, *word = 0.
 *     NVSaveDevmodeClear (type, printer) removes that device mode again.
 *   NVSaveInformationClear (printer, type): forgets what the library noted
 *     for the printer.
 *
 * Test faults (plat/testing.h; <file> "nvbidiss.dll"): failing mode fails
 * every entry with ERROR_GEN_FAILURE; PLAT_FAULT_COMPANION_INIT makes both connect
 * entries refuse with its value; the N-th call rule counts every entry by
 * its name; PLAT_FAULT_COMPANION_SIZE moves the sizes NVRegFileGetSize,
 * NVGetPrinterDataSize and NVDevmodeSize report. */
#ifndef PLAT_REMOTE_CONFIG_H
#define PLAT_REMOTE_CONFIG_H

#include "plat/devmode.h"
#include "plat/types.h"

#define NV_LIBRARY_NAME "NVBIDISS.dll"
#define NV_ENABLE_KEY u"Software\\NORVE\\Umbra Printer Driver"
#define NV_ENABLE_VALUE u"NVBIDI_FLG"

#define NV_SERVER_TYPE_NONE 0u
#define NV_SERVER_TYPE_CONFIG 17u
#define NV_SERVER_TYPE_CONFIG_DEVMODE 18u
#define NV_SERVER_TYPE_NO_CONNECT 19u

#define NV_SERVER_PRINTER_BYTES 520u
#define NV_SERVER_INFO_BYTES 512u

/* What NVGetServerType tells of the server, handed back to the connect and
 * device-mode entries. 512 bytes. */
typedef struct _NV_SERVER_INFO {
  DWORD cbSize; /* NV_SERVER_INFO_BYTES */
  DWORD dwServerType;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  WCHAR szServer[64];
  WCHAR szServerPrinter[180];
  BYTE bReserved[8];
} NV_SERVER_INFO;
PLAT_STATIC_ASSERT(sizeof(NV_SERVER_INFO) == 512, "the server information is 512 bytes");

/* The caller's work area of one connection (zero-filled by the caller). */
typedef struct _NV_CONNECTION_AREA {
  DWORD cbSize;
  DWORD dwServerType;
  HANDLE hSession;
  WCHAR szServer[120];
} NV_CONNECTION_AREA;
PLAT_STATIC_ASSERT(sizeof(NV_CONNECTION_AREA) == 256, "the connection work area is 256 bytes");

/* This machine as NVClientOSType tells it. */
typedef struct _NV_CLIENT_INFO {
  WORD wMajorVersion;
  WORD wMinorVersion;
  DWORD dwBuildNumber;
  WORD wProductType;
  WORD wSuiteMask;
} NV_CLIENT_INFO;
PLAT_STATIC_ASSERT(sizeof(NV_CLIENT_INFO) == 12, "the client information is 12 bytes");

/* The driver UI's device-mode conversion, as NVSetDevmode calls it. */
#define CDM_CONVERT 0x01u
#define CDM_CONVERT351 0x02u
#define CDM_DRIVER_DEFAULT 0x04u
typedef BOOL(WINAPI *PFN_DrvConvertDevMode)(LPWSTR pPrinterName, PDEVMODEW pdmIn, PDEVMODEW pdmOut, PLONG pcbNeeded,
                                            DWORD fMode);

typedef DWORD(WINAPI *PFN_NVRegFileGetSize)(HANDLE hSession, DWORD dwServerType, LPCSTR pszServerPath, DWORD dwOne,
                                            LPCSTR pszServerPrinter, LPDWORD pcbSize);
typedef DWORD(WINAPI *PFN_NVRegFileGetData)(HANDLE hSession, DWORD dwServerType, LPCSTR pszServerPath, DWORD dwOne,
                                            LPCSTR pszServerPrinter, LPVOID pBuffer, DWORD cbBuffer);
typedef DWORD(WINAPI *PFN_NVGetPrinterData)(HANDLE hSession, DWORD dwServerType, LPCSTR pszServerPrinter,
                                            LPCSTR pszKey, LPCSTR pszValue, DWORD cbBuffer, LPVOID pBuffer);
typedef DWORD(WINAPI *PFN_NVGetPrinterDataSize)(HANDLE hSession, DWORD dwServerType, LPCSTR pszServerPrinter,
                                                LPCSTR pszKey, LPCSTR pszValue, LPDWORD pcbSize);
typedef DWORD(WINAPI *PFN_NVDevmode)(HANDLE hSession, DWORD dwServerType, LPCSTR pszServerPrinter, DWORD cbBuffer,
                                     LPVOID pDevmode);
typedef DWORD(WINAPI *PFN_NVDevmodeSize)(HANDLE hSession, DWORD dwServerType, LPCSTR pszServerPrinter,
                                         LPDWORD pcbSize);
typedef DWORD(WINAPI *PFN_NVSetDevmode)(DWORD dwServerType, LPCWSTR pszPrinter, LPCWSTR pszDriverUi,
                                        LPCSTR pszConvertEntry, const NV_SERVER_INFO *pServerInfo, LPDWORD pdwResult);
typedef DWORD(WINAPI *PFN_NVSaveDevmodeClear)(DWORD dwServerType, LPCWSTR pszPrinter);
typedef DWORD(WINAPI *PFN_NVGetDataFile)(HANDLE hSession, DWORD dwServerType, LPCSTR pszServerPath,
                                         LPCSTR pszLocalPath, DWORD dwZero1, DWORD dwZero2, DWORD cbSize);
typedef DWORD(WINAPI *PFN_NVPrintConfigDisConnect)(HANDLE hSession, NV_CONNECTION_AREA *pArea, DWORD dwServerType);
typedef DWORD(WINAPI *PFN_NVPrintConfigConnect)(DWORD dwServerType, HANDLE *phSession, NV_CONNECTION_AREA *pArea);
typedef DWORD(WINAPI *PFN_NVPrintConfigConnectEx)(DWORD dwServerType, HANDLE *phSession, NV_CONNECTION_AREA *pArea,
                                                  const NV_SERVER_INFO *pServerInfo, LPDWORD pdwResult);
typedef DWORD(WINAPI *PFN_NVSaveInformationClear)(LPCWSTR pszPrinter, DWORD dwServerType);
typedef DWORD(WINAPI *PFN_NVClientOSType)(HANDLE hSession, DWORD dwServerType, NV_CLIENT_INFO *pInfo);
typedef DWORD(WINAPI *PFN_NVGetServerType)(LPCWSTR pszPrinter, DWORD cbServerPrinter, DWORD cbServerInfo,
                                           LPWSTR pszServerPrinter, NV_SERVER_INFO *pServerInfo);

#endif
