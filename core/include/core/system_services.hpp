// The settings library's thin layer over the system: printer and driver
// queries with the two-call protocol, printer facts cached in a context,
// version tests, the two critical sections of the context cache, the named
// mutex that serialises a printer's persisted state across processes, and
// the administrator and terminal-server tests.
//
// Process-wide state is one set per driver library (each links its own
// instance). Every cached answer is an atomic, so threads that race to fill
// one write the same value without a data race.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"
#include "plat/spooler.h"
#include "plat/version.h"

// The named mutex every process of the machine shares.
inline constexpr const char16_t *kTseMutexName = u"Global\\MelvMutexTse";
// The terminal-server test library in the driver folder and its entry.
inline constexpr const char16_t *kTseLibraryName = u"nrvtsehl.dll";
inline constexpr const char *kTseEntryName = "_IsTSE_WMICOM_MELV_Printer_Driver";
// The build flags word; bit 0 would switch the cached terminal-server test
// off.
inline constexpr uint32_t kBuildFlagsWord = 2;
inline constexpr uint32_t kCriticalSectionSpinCount = 4000;

// Printer queries: a zero-filled block of the spooler's answer, freed with
// CfgFree; null when the query fails or answers a size of 0. `blockSize`
// (when given) receives the size the call filled, which bounds what its
// pointers may reach.
void *CfgGetPrinterInfo(HANDLE printer, uint32_t level, uint32_t *blockSize = nullptr);
// While a context is being opened on the thread, the driver record comes
// from what the open read first (core/open_scope.hpp).
void *CfgGetPrinterDriverInfo(HANDLE printer, uint32_t level);
// The driver record from the spooler itself, with the size of its block.
void *CfgFetchPrinterDriverInfo(HANDLE printer, uint32_t level, DWORD *bytes);
// A new copy of the printer's pPrinterName, freed with CfgFree; null on
// failure.
char16_t *CfgGetPrinterNameCopy(HANDLE printer);

// Printer facts of the work area, each stored only while not yet known.
void CfgCachePrinterFacts(const PRINTER_INFO_2W *info, SettingsContext *context);
int CfgHasPrinterAttribute(uint32_t mask, SettingsContext *context);
int CfgIsBidiEnabledPrinter(SettingsContext *context);
int CfgIsClientSidePrinter(SettingsContext *context);
int CfgQueryClientSidePrinter(SettingsContext *context);
int CfgIsRemoteConnection(HANDLE printer);
int CfgInfoIsRemoteConnection(const PRINTER_INFO_2W *info);

// Version tests.
int CfgGetVersionInfo(OSVERSIONINFOW *info);  // zeroes and fills the 276-byte record
int CfgIsWindows2000OrLater();                // cached per process
int CfgIsVistaOrLater();
int CfgIsServer2003OrLater();
int CfgIsWin9x();
int CfgIsWin98OrLaterWin9x();

// Locks. Section 1 guards context-cache table 1, section 2 table 2; other
// numbers do nothing. A section that cannot be created leaves its table
// unguarded until a later enter creates it.
void CfgInitLocks();    // library load: creates both sections
void CfgDeleteLocks();  // library unload: deletes the sections, closes the mutex
void CfgEnterLock(int n);
void CfgLeaveLock(int n);
// The named mutex, taken and released unless the context was opened by a
// caller that already holds it (terminal-server flag 0). A null context
// always takes it. A mutex that cannot be created leaves the work
// unserialised.
HANDLE CfgCreateTseMutex();
void CfgLockTseMutex(SettingsContext *context);
void CfgUnlockTseMutex(SettingsContext *context);

// Administrator and terminal-server tests.
int CfgIsAdministrator(SettingsContext *context);
int CfgCheckAdministrator();
int CfgIsTerminalServer(HANDLE printer);
int CfgIsTerminalServerFor(HANDLE printer, const DRIVER_INFO_3W *driver);
int CfgIsTerminalServerCached(HANDLE printer);
int CfgIsTerminalServerCachedFor(HANDLE printer, const DRIVER_INFO_3W *driver);
// Forgets the cached Windows-2000 and terminal-server answers (tests that
// change the layer's version settings).
void CfgResetCachedSystemAnswers();
