// The UI's side of the remote-configuration library "NVBIDISS.dll": on a
// terminal server whose printers are connections to a print server, the
// printer's configuration (printer data, the bidi ini, the per-printer ini
// with its preset and quality files, user lists, the device mode) is kept
// in step with the server. Here: when the library may be used, the binding
// of its fifteen entry points, the full and basic sync run by the set-up,
// the server's device mode, the pull of the user lists at a sheet opening,
// and the markers that record a finished sync.
//
// The library's answers are outside data: names are taken within their
// stated sizes and terminated, a size that is not the item's (or 1236 for
// the device mode) is refused, a server path names a local file only by its
// file part, and a failed call ends the sync with 0 after the disconnect and
// the unbind.
#pragma once

#include <cstdint>

#include "core/persistence/remote_mgmt.hpp"
#include "core/settings_context.hpp"
#include "plat/spooler.h"

// The server's device mode is taken only at this size.
inline constexpr uint32_t kServerDevmodeBytes = 1236;
// The variant of UisRunRemoteConfigSync that this build offers.
inline constexpr int kRemoteSyncVariant = 7;

// Whether the library may be used: a terminal server, HKLM
// "Software\NORVE\Umbra Printer Driver" "NVBIDI_FLG" = 1 and the library in
// the system folder. The NoContext form finds the plain system folder.
int UisCanUseRemoteMgmt(SettingsContext *context);
int UisCanUseRemoteMgmtNoContext();

// Loads the library and binds all fifteen entry points (the Basic form all
// but NVSetDevmode, NVSaveDevmodeClear and NVPrintConfigConnectEx) into the
// caller's zero-filled block → 1; 0 with the library freed when any is
// missing. The unbind frees the library; the caller frees the block.
int UisBindRemoteMgmt(SettingsContext *context, RemoteMgmtApi *api);
int UisBindRemoteMgmtBasic(SettingsContext *context, RemoteMgmtApi *api);
void UisUnbindRemoteMgmt(SettingsContext *context, RemoteMgmtApi *api);
void UisUnbindRemoteMgmtNoContext(RemoteMgmtApi *api);

// The full and the basic sync of the set-up → 0 not enabled or failed, 1
// done or already connected.
int UisSyncRemoteConfig(SettingsContext *context);
int UisSyncRemoteConfigBasic(SettingsContext *context);
// Variant 7 runs the full sync; any other variant answers 0.
int UisRunRemoteConfigSync(int variant, SettingsContext *context);

// The server's device mode (exactly kServerDevmodeBytes) into devmode, the
// server type into *serverType (when not null) → 1 when it was copied.
int UisFetchServerDevmode(SettingsContext *context, void *devmode, uint8_t *serverType);
// At a sheet opening of a terminal-server user: the user lists of the last
// full sync into the user's per-printer ini, once → 1 when pulled.
int UisPullServerSettings(SettingsContext *context, const PRINTER_INFO_2W *printerInfo,
                          const DRIVER_INFO_3W *driverInfo);
// NVSaveInformationClear for the printer → 1 when it succeeded.
int UisClearServerInformation(SettingsContext *context);
// The server type the library reports for the printer → 1 when the library
// could be bound (*serverType then holds it; 19 is reported as 17).
int UisGetRemoteServerType(HANDLE printer, const char16_t *printerName, uint8_t *serverType);

// The printer folder name: the printer name without '"', '*', '/', '<',
// '>', '?', '\' and '|', into dst of size characters → dst.
char16_t *UisStripPathChars(char16_t *dst, int size, const char16_t *printerName);
