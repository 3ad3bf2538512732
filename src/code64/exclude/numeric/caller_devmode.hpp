// The device mode a session hands its caller: the settings rebuilt by the
// caller's flags (reload, defaults, completion of status changes, or the
// caller's own device mode merged), and the merge the status interface
// shares.
#pragma once

#include <cstdint>

#include "melvexc/melvexc.h"

#include "numeric/session.hpp"

// The flags of MELVDrvGetDevmode(Ex).
inline constexpr uint32_t kDevmodeReload = MELVDRV_DEVMODE_RELOAD;
inline constexpr uint32_t kDevmodeDefaults = MELVDRV_DEVMODE_DEFAULTS;
inline constexpr uint32_t kDevmodeComplete = MELVDRV_DEVMODE_COMPLETE;
inline constexpr uint32_t kDevmodeMerge = MELVDRV_DEVMODE_MERGE;
inline constexpr uint32_t kDevmodeDeviceOptions = MELVDRV_DEVMODE_DEVICE_OPTIONS;
inline constexpr uint32_t kDevmodeNotification = MELVDRV_DEVMODE_NOTIFICATION;
inline constexpr uint32_t kDevmodePresets = MELVDRV_DEVMODE_PRESETS;

// The caller's device mode (or, for none, a copy of the session's own)
// merged into the session; paper width and length the source names with
// both field bits are kept as given. The incoming device mode is read only
// within its dmSize + dmDriverExtra.
void ApiMergeDevmode(ApiSession *session, const uint8_t *devmode);
// The same, keeping the duplex, staple, punch and fold types whose
// switches the rules mark, with kdmAdjustMode off for the merge, and
// dmCollate following the sort switch.
void ApiMergeDevmodeKeepingFinishing(ApiSession *session, const uint8_t *devmode);
// The device mode of MELVDrvGetDevmode with flag 1 (reloaded from the
// stored settings) built on a context that no session holds, into out
// (CfgGetDevmodeSize bytes) → that size, -1 without a context.
int32_t ApiReloadDevmodeOf(SettingsContext *context, const char16_t *printerName, void *out);
// The device mode of a context's current settings into out (CfgGetDevmodeSize
// bytes), its public members derived from the items as a status set derives
// them; the context is left as it was → that size, -1 without memory.
int32_t ApiDevmodeOfContext(SettingsContext *context, void *out);
