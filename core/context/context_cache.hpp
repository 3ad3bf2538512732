// Between opening a context and the context cache.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"
#include "plat/spooler.h"

// Purges the expired parked contexts, then takes the first parked context
// that may serve this open (null when none does). With kOpenAdoptHandle the
// context takes the new handles.
SettingsContext *CfgTakeParkedContext(HANDLE printer, HANDLE secondPrinter, uint32_t flags, uint32_t mode,
                                      uint32_t requestWord, const PRINTER_INFO_2W *info);
// Parks a released context in table 1 (kind 4) or 2 (kind 0), destroying
// the one it evicts; a pass-through job's context is destroyed instead.
void CfgParkContext(SettingsContext *context, int releaseKind);
// Frees everything the context owns, in the order its parts depend on.
void CfgFreeContext(SettingsContext *context, int releaseKind);

// melvui's step for open kind 0, after the stored settings are read and
// before the commit: job items the batch install left for the job-control
// library ("DrvInstSet" of the batch-install ini) are handed over once.
void CfgRunUiOpenStep(SettingsContext *context);
