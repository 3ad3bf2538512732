// The set-up melvui runs before its entry points work on a printer, and the
// install set-up the printer events and the device-mode conversion run: a
// printer's stored state (printer data, the shared per-printer ini, the
// user's copy on a terminal server, the driver's registry values) is made to
// match the installed driver.
//
// A connection counts as set up once the printer section of the shared
// per-printer ini holds a non-zero "BatchInstallDone"; it is refreshed again
// whenever its "DrvInstVersion" differs from the driver's install version.
// Contexts opened by the set-up pass open flag 0x100 (the caller holds the
// named mutex): every such open here is made while this thread really holds
// it, so two processes never run one printer's set-up into the same files
// at once.
#pragma once

#include <cstdint>

#include "plat/spooler.h"

// Flag bit 0 of UisEnsureSetupDone: a connection may be set up or refreshed.
inline constexpr uint32_t kSetupAllowConnectionSetup = 1;

// Set-up types of UisRunSetup.
inline constexpr int kSetupDriverDefault = 0;   // the driver default of a local printer not yet set up
inline constexpr int kSetupInitialize = 1;      // printer initialise; a private part too old to convert
inline constexpr int kSetupConnection = 2;      // a new connection; the client refresh
inline constexpr int kSetupBatchPresets = 5;    // as 0, the stored settings read (flag 0x400)
inline constexpr int kSetupUserRefresh = 6;     // as 2, marked as refresh (terminal-server users)
inline constexpr int kSetupFirstUse = 7;        // as 2, a connection's first use

// Install types written as "DrvInstType".
inline constexpr int kInstallTypeSetup = 1;
inline constexpr int kInstallTypeReloaded = 2;
inline constexpr int kInstallTypeBatchPreset = 3;

// Stamp targets.
inline constexpr int kStampShared = 0;
inline constexpr int kStampUser = 1;
inline constexpr int kStampSharedFirst = 2;  // the shared copy, "DrvFirstInstTime" as well

// The whole private device mode a type-0 set-up hands back.
inline constexpr uint32_t kSetupDevmodeBytes = 1236;

// The set-up check → 1 when the printer's set-up is complete (what was
// missing run first); 0: the caller must not go on. Missing records are
// fetched and freed again.
int UisEnsureSetupDone(HANDLE printer, uint32_t flags, const PRINTER_INFO_2W *info, const DRIVER_INFO_3W *driver);

// The install set-up of a type → 1; 0 only when no settings context could
// be opened, or (types 0, 1 and 5) when the caller may not write the
// printer's data: then ERROR_ACCESS_DENIED and nothing is written. Type 0
// with a buffer gets the 1236-byte device mode.
int UisRunSetup(HANDLE printer, uint8_t *devmodeOut, int type, const PRINTER_INFO_2W *info,
                const DRIVER_INFO_3W *driver);

// The install stamps into the printer section of the target's per-printer
// ini, only on a terminal server (elsewhere 1 and nothing written) → 1; 0
// when the path cannot be built.
int UisStampInstall(HANDLE printer, int installType, int target, const PRINTER_INFO_2W *info,
                    const DRIVER_INFO_3W *driver);

// A connection's client data folder (printer data "_MELVDirectoryClient")
// refreshed when it resolves → 1; 0 when memory runs out or the refresh
// fails.
int UisCheckClientDataFolder(HANDLE printer, const PRINTER_INFO_2W *info, const DRIVER_INFO_3W *driver);
// The shared per-printer ini (or iniPath) brought to the driver's settings
// version by its "NstVersion", the printer section by default → 1; 0 when
// no context could be opened.
int UisRefreshClientSettings(HANDLE printer, const char16_t *iniPath, const char16_t *section,
                             const PRINTER_INFO_2W *info, const DRIVER_INFO_3W *driver);
