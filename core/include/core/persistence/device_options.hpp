// The device-option fetch: whether the printer's installed options are
// asked from the printer, the query session with the bidirectional manager,
// and where the current option set came from (printer data "BidiFlag" and
// "BidiFunc", the item kdmBiDirect, the bidi configuration ini when printer
// data cannot be written).
//
// Decisions: with "bIsBIDISupportForMELVModel" off the model check is
// skipped and the printer's model is taken whatever it reports (the switch
// says whether the reported name must be one of the driver's). The mapped
// error of a failed query is kept in the work area (DeviceQueryState) only
// for a context of the numeric interface (mode word 0x200000).
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"
#include "plat/spooler.h"

// PerFetchDeviceOptions flags.
inline constexpr uint32_t kFetchWithState = 0x1;    // a caller state for the save and restore hooks
inline constexpr uint32_t kFetchVersionOnly = 0x2;  // ask the versions only
inline constexpr uint32_t kFetchWin9xLibrary = 0x8; // the Windows 9x library on Windows 9x (never here)

// The remote-configuration states of PerGetNrvlnkConnectionState.
inline constexpr int kRemoteConfigOff = 0;
inline constexpr int kRemoteConfigConnected = 1;
inline constexpr int kRemoteConfigNotConnected = 2;

// The stored flag says whether the option set is the printer's: yes →
// kdmBiDirect on, 1; no and fetch → the default fetch's result; else
// kdmBiDirect off, 0.
int PerResolveDeviceOptionSource(SettingsContext *context, int fetch);
// The fetch → 1 success or nothing to do, 0 failure (kdmBiDirect off, the
// version items empty, area 2 and printer data as before the query).
int PerFetchDeviceOptions(SettingsContext *context, void *state, uint32_t flags);
int PerFetchDeviceOptionsDefault(SettingsContext *context);                  // flags 8
uint32_t PerFetchDeviceOptionsWithState(SettingsContext *context, void *state);  // flags 1 (module event 17)
// One query session (the OS kind is not used) → the parser's result.
int PerRunBidiQuery(uint32_t osKind, uint32_t flags, SettingsContext *context);
// 1 when the manager opens the printer and reports it connected.
int PerTestBidiConnection(SettingsContext *context, uint32_t flags);
// kdmBiDirect := "bIsBIDISupportForMELV" → 1.
int PerMarkBiDirect(SettingsContext *context);
// The default caller-state hooks around a query (CoreHooks
// saveQueryState, restoreQueryState): nothing to do in the settings
// library; the UI shows its wait window there.
void *PerSaveQueryState(SettingsContext *context, void *state);
void PerRestoreQueryState(SettingsContext *context, void *saved);

// Switches of the per-printer ini, language section, default 1: on only
// when 1 (off also when the ini path has no drive letter).
int PerReadIniSwitch(SettingsContext *context, const char16_t *key);
int PerIsBidiSupported(SettingsContext *context);     // "bIsBIDISupportForMELV"
int PerIsBidiModelCheckOn(SettingsContext *context);  // "bIsBIDISupportForMELVModel"

// Printer data "BidiFlag" (4 bytes) and "BidiFunc" (1 byte).
int PerIsBidiFlagSet(HANDLE printer);                  // readable and bit 0 set
int PerReadBidiFlag(HANDLE printer, uint32_t *value);  // 1 when read
int PerWriteBidiFlag(HANDLE printer, uint32_t value);
int PerWriteBidiFunc(HANDLE printer, uint32_t value);  // the low byte

// The remote-configuration state: 0 off (not a terminal server, or
// "NVBIDI_FLG" not 1, or no "NVBIDISS.dll" in the system folder), 1 on and
// printer data "NrvlnkConnection" 1, 2 on and not connected.
int PerGetNrvlnkConnectionState(SettingsContext *context);
int PerIsRemoteConfigEnabled(SettingsContext *context);
int PerReadNrvlnkConnection(HANDLE printer, uint32_t *value);
// System folder + "\" + name.
char16_t *PerBuildBidiHelperPath(char16_t *dst, int size, const char16_t *name);

// The error map of a failed query: 102 → 0, 14 and 56 → 201, 10 → 202,
// any other → 200.
struct BidiErrorMap {
  uint32_t lastError;
  uint32_t kept;
};
uint32_t PerLookupBidiError(uint32_t code, const BidiErrorMap *map);
// The thread's last error, mapped, into the work area of a numeric-interface
// context; nothing for any other context.
void PerRecordBidiError(SettingsContext *context);

// The default trays of a query into the job's tray items, unless a
// batch-install settings file is named for the printer.
void PerApplyDefaultTrays(SettingsContext *context);
