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

#include "core/context_modes.hpp"
#include "core/font_items.hpp"
#include "core/settings_context.hpp"
#include "plat/spooler.h"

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

uint32_t CfgGetTickCount();

// Library attach and detach of the settings library in a driver library:
// locks and cache at load; description list, parked contexts and locks at
// unload.
void CfgLibraryAttach();
void CfgLibraryDetach();
