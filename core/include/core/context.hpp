// Opening, releasing and caching settings contexts.
//
// A context is built from the model tables' templates, caches facts about
// its printer, attaches the feature modules, loads the compiled description,
// builds its settings buffer and reads the printer's stored settings. A
// released context is parked for 500 ms in a process-wide cache of two
// tables of two slots (table 1 for device-capability queries, table 2 for
// every other mode) and handed out again only to an open of the same
// printer handle, mode and printer name.
//
// Names other callers use for these functions: the UI's UiOpenContext and the
// exported interfaces' context opener are CfgCreateContext; the names
// CfgAllocSettingsBuffer and CfgRefreshEnvironmentItems used by the UI and
// the exported interfaces stand for CfgCreateSettingsBuffer and
// CfgInitEnvironmentBytes (the work that builds such a caller adds the
// alias).
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"
#include "plat/spooler.h"

// Creation flags (16 bits).
inline constexpr uint32_t kOpenKindMask = 0x00ff;        // 0-3 full contexts, 4-255 light ones
inline constexpr uint32_t kOpenHoldsTseMutex = 0x0100;   // the caller holds the named mutex
inline constexpr uint32_t kOpenSkipAdminCheck = 0x0200;  // the administrator test answers yes
inline constexpr uint32_t kOpenReadStored = 0x0400;      // read the stored settings for any full kind
inline constexpr uint32_t kOpenMayReuse = 0x0800;        // a parked context may serve non-zero flags
inline constexpr uint32_t kOpenAdoptHandle = 0x1000;     // ... and one of another printer handle
inline constexpr uint32_t kLastFullKind = 3;

// Mode words, one per kind of caller.
inline constexpr uint32_t kModeCommandString = 0x00100000;  // melvexc's Exc* interface
inline constexpr uint32_t kModeNumeric = 0x00200000;        // melvexc's MELVDrv* interface
inline constexpr uint32_t kModeUi = 0x80000000;             // ordinary UI work
inline constexpr uint32_t kModeDeviceCaps = 0x01000000;     // device-capability queries
inline constexpr uint32_t kModeDevmodeMerge = 0x02000000;   // device-mode merge without UI
inline constexpr uint32_t kModeGraphicsCall = 0x00010000;   // what melvgr passes...
inline constexpr uint32_t kModeGraphics = 0x20000000;       // ...and what is stored
inline constexpr uint32_t kModeSkipUserFolders = 0x00040000;

// Release kinds of CfgDestroyContext.
inline constexpr int kReleasePark = 0;        // park in table 2
inline constexpr int kReleaseParkCaps = 4;    // park in table 1
inline constexpr int kReleaseDestroy = 5;     // destroy at once
inline constexpr int kReleaseKeepFonts = 1;   // destroy, the caller keeps the font blocks

inline constexpr uint32_t kParkMilliseconds = 500;
inline constexpr int kCacheSlots = 2;
inline constexpr int kEvalStackEntries = 256;

SettingsContext *CfgOpenContext(HANDLE printer, HANDLE secondPrinter, const void *reserved, uint32_t mode);
SettingsContext *CfgCreateContextWithInfo(HANDLE printer, HANDLE secondPrinter, const void *reserved,
                                          uint32_t flags, uint32_t mode, uint32_t requestWord,
                                          const PRINTER_INFO_2W *printerInfo);
// The caller's records stay the caller's: the context keeps copies.
SettingsContext *CfgCreateContext(HANDLE printer, HANDLE secondPrinter, const void *reserved, uint32_t flags,
                                  uint32_t mode, uint32_t requestWord, const PRINTER_INFO_2W *printerInfo,
                                  const DRIVER_INFO_3W *driverInfo);
void CfgReleaseContext(SettingsContext *context);  // CfgDestroyContext(context, 0)
void CfgDestroyContext(SettingsContext *context, int releaseKind);

// Destroys the parked contexts older than 500 ms, or all with all = 1;
// answers how many.
int CfgPurgeContextCache(int all);
void CfgResetContextCache();  // library load: both tables empty

// The base buffer takes a copy of the current one, with its own copies of
// the font-record blocks; 0 without a base buffer.
int CfgCommitBaseBuffer(SettingsContext *context);
int CfgFreeBasePointerItems(SettingsContext *context);

uint32_t CfgGetTickCount();

// Library attach and detach of the settings library in a driver library:
// locks and cache at load; description list, parked contexts and locks at
// unload.
void CfgLibraryAttach();
void CfgLibraryDetach();
