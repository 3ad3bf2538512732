/* Where the print stream goes: the driver family's output library and the
 * output-filter plug-ins, as the graphics driver binds and calls them.
 *
 * The output library
 *   "melvout.DLL" in the driver folder (the file name the driver constants
 *   give). The project builds its own (platform/outputs/melvout.cpp), which
 *   melvspool installs with a driver whose driver.ini names it. It writes
 *   into the spooler job that the caller opened on the printer handle
 *   (StartDocPrinterW), so the bytes end as the job's file in the printer's
 *   port folder (plat/spooler.h). Its exports, looked up by name:
 *     "DrvSplStartDocEx", "DrvSplStartDoc" (printer handle, job id): a new
 *       output handle for that job, NULL with the last error set
 *       (ERROR_INVALID_HANDLE for no printer handle, ERROR_INVALID_PARAMETER
 *       for a job that is not open on that printer);
 *     "DrvSplStartPage", "DrvSplEndPage" (output handle): the job's page
 *       calls (StartPagePrinter, EndPagePrinter, which counts the page);
 *     "DrvSplWritePrinter" (output handle, bytes, count, written): TRUE when
 *       every byte went to the job; a write the spooler refuses answers FALSE
 *       with *pcWritten the bytes it took. A failed or short write spoils the
 *       document: it never becomes a job file;
 *     "DrvSplEndDoc" (output handle): ends the job (EndDocPrinter), or
 *       deletes it (AbortPrinter) when a write failed; TRUE when the job
 *       file was written;
 *     "DrvSplClose" (output handle): frees the output handle; an unknown or
 *       closed handle is ignored. The job is not ended here: a document whose
 *       end was never asked for stays with the printer handle's owner.
 *   Every call with an unknown output handle fails with ERROR_INVALID_HANDLE.
 *   Named faults for tests (plat/fault_names.h), counted per document:
 *     PLAT_FAULT_MELVOUT_START: DrvSplStartDoc(Ex) fails with the fault's
 *       value;
 *     PLAT_FAULT_MELVOUT_WRITE_FAIL = N: the N-th write fails
 *       (ERROR_WRITE_FAULT, nothing written);
 *     PLAT_FAULT_MELVOUT_WRITE_SHORT = N: the N-th write passes half its
 *       bytes and answers TRUE with that short count;
 *     PLAT_FAULT_MELVOUT_ENDPAGE: DrvSplEndPage answers FALSE with the
 *       fault's value;
 *     PLAT_FAULT_COMPANION_FAILING "melvout.dll": every export fails
 *       (ERROR_GEN_FAILURE).
 *
 * Output-filter plug-ins
 *   A plug-in registered for the interface "iMELVFilter" (in the registry,
 *   HKLM "Software\NORVE\MelvPlugins\iMELVFilter\<id>" with "Name",
 *   "InstallPath", "ForceRAW", "PerPrinter"; or in "MELVPLUG.ini" of the
 *   driver folder, section "[iMELVFilter]" with "Count" and "PluginID<n>",
 *   and a section "[<id>]" with the same keys, "InstallPath" relative to the
 *   driver folder). The driver loads the first filter and hands it the whole
 *   chain: the install paths of the filters in list order, then the output
 *   library's full path, then a NULL entry (IMELVPATHLIST, multibyte paths).
 *   Every filter sees itself as entry 0 and writes on to entry 1: a filter
 *   (a library exporting "IMELVGetInterface") gets the list from entry 1 on,
 *   the output library the job. Its exports:
 *     "IMELVGetInterface" (IMELV_FILTER_INTERFACE, address of the table):
 *       non-zero with the operations table of IMELVFILTER's layout;
 *     "IMELVDisposeInterface" (table): at the end of the document.
 *   The project's sample filter is "melvfilt.dll" (platform/outputs/). */
#ifndef PLAT_OUTPUT_H
#define PLAT_OUTPUT_H

#include <stddef.h>

#include "plat/types.h"

/* ---- The output library --------------------------------------------- */

typedef HANDLE(WINAPI *PFN_DrvSplStartDoc)(HANDLE hPrinter, DWORD JobId);
typedef BOOL(WINAPI *PFN_DrvSplStartPage)(HANDLE hOutput);
typedef BOOL(WINAPI *PFN_DrvSplWritePrinter)(HANDLE hOutput, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten);
typedef BOOL(WINAPI *PFN_DrvSplEndPage)(HANDLE hOutput);
typedef BOOL(WINAPI *PFN_DrvSplEndDoc)(HANDLE hOutput);
typedef void(WINAPI *PFN_DrvSplClose)(HANDLE hOutput);

/* ---- Output-filter plug-ins ------------------------------------------ */

#define IMELV_FILTER_INTERFACE 256u
#define IMELV_FILTER_PLUGINS "iMELVFilter"

/* The chain a filter is opened with: cPaths entries (the NULL one
 * included), packed to 12 bytes as the driver's lists are. */
#pragma pack(push, 4)
typedef struct _IMELVPATHLIST {
  DWORD cPaths;
  LPSTR *ppszPaths;
} IMELVPATHLIST;

/* The operations table: one leading 32-bit word the driver does not read
 * (the sample puts IMELV_FILTER_INTERFACE there), then the operations at
 * byte offsets 4, 12, ... 52. */
typedef struct _IMELVFILTER {
  DWORD dwInterface;
  /* Opens the next entry of the chain; non-zero with *phOutput set. */
  BOOL(WINAPI *Open)(HANDLE *phOutput, const IMELVPATHLIST *pPaths);
  void(WINAPI *Close)(HANDLE hOutput);
  void(WINAPI *StartDoc)(HANDLE hOutput, HANDLE hPrinter, DWORD JobId);
  void(WINAPI *EndDoc)(HANDLE hOutput);
  void(WINAPI *StartPage)(HANDLE hOutput);
  /* Non-zero on success. */
  BOOL(WINAPI *EndPage)(HANDLE hOutput);
  /* Non-zero with *pcWritten == cbBuf when every byte was passed on. */
  BOOL(WINAPI *Write)(HANDLE hOutput, LPCVOID pBuf, DWORD cbBuf, LPDWORD pcWritten);
} IMELVFILTER;
#pragma pack(pop)

PLAT_STATIC_ASSERT(sizeof(IMELVPATHLIST) == 12, "the path list head is 12 bytes");
PLAT_STATIC_ASSERT(offsetof(IMELVFILTER, Open) == 4 && offsetof(IMELVFILTER, Close) == 12 &&
                       offsetof(IMELVFILTER, StartDoc) == 20 && offsetof(IMELVFILTER, EndDoc) == 28 &&
                       offsetof(IMELVFILTER, StartPage) == 36 && offsetof(IMELVFILTER, EndPage) == 44 &&
                       offsetof(IMELVFILTER, Write) == 52,
                   "filter operations at their offsets");

typedef BOOL(WINAPI *PFN_IMELVGetInterface)(DWORD dwInterface, PVOID *ppInterface);
typedef void(WINAPI *PFN_IMELVDisposeInterface)(PVOID pInterface);

#endif
